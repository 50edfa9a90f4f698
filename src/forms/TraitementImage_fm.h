// The floating tool window: thirteen flat buttons, one per retouching operation, in five groups.
// A click hands the button to the callback its owner gave, which runs the operation.
#pragma once

#include <QWidget>
#include <functional>

class QToolButton;

namespace zelvane {

class TfmTraitementImage : public QWidget {
    Q_OBJECT
public:
    // `surOperation` receives the clicked button; it runs inside the event handler's guard.
    using Operation = std::function<void(QToolButton*)>;
    TfmTraitementImage(QWidget* parent, Operation surOperation);

    QToolButton* btMiroirHorizontal = nullptr;
    QToolButton* btMiroirVertical = nullptr;
    QWidget* Bevel1 = nullptr;
    QToolButton* btMirageHaut = nullptr;
    QToolButton* btMirageBas = nullptr;
    QToolButton* btMirageGauche = nullptr;
    QToolButton* btMirageDroit = nullptr;
    QWidget* Bevel2 = nullptr;
    QToolButton* btNoirEtBlanc = nullptr;
    QToolButton* btContrasteLuminosite = nullptr;
    QWidget* Bevel3 = nullptr;
    QToolButton* btEffetsCouleurs = nullptr;
    QToolButton* btAffecterCouleurSi = nullptr;
    QWidget* Bevel4 = nullptr;
    QToolButton* btFiltreFlou = nullptr;
    QToolButton* btFiltreNet = nullptr;
    QToolButton* btFiltrePerso = nullptr;

    // Enables or disables every operation button; the separators are left alone.
    void ActiverBoutons(bool actif);

protected:
    // The window stays for as long as the main window is shown: a close request (the title
    // bar's box, Alt+F4) is refused meanwhile, or the operations would be gone until the next
    // start. Once the main window is closed, the close every window gets as the program ends
    // is taken, or the program would never end.
    void closeEvent(QCloseEvent* evenement) override;

private:
    QToolButton* Bouton(int x, int y, const QString& conseil, int picto);
    void btClick(QToolButton* sender);

    Operation surOperation_;
};

} // namespace zelvane
