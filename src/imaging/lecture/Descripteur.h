// An open file descriptor closed when it goes out of scope, and the system's reasons for
// refusing a file in the words the readers' messages use.
#pragma once

#include <string>

#include <unistd.h>

namespace zelvane {

class Descripteur {
public:
    explicit Descripteur(int fd = -1) : fd_(fd) {}
    Descripteur(const Descripteur&) = delete;
    Descripteur& operator=(const Descripteur&) = delete;
    ~Descripteur() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes the descriptor held and holds `fd` instead.
    void remplacer(int fd) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// "fichier introuvable", "accès refusé"... for an errno value.
std::string RaisonSysteme(int numero);

} // namespace zelvane
