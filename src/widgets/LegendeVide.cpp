/*
 * Clears a window's title through Qt, then, in builds with XCB and on an X11 session, overwrites
 * the title properties on the server with empty ones. The Qt call comes first, since it may write
 * a title of its own that the direct writes must replace.
 */
#include "widgets/LegendeVide.h"

#include <QGuiApplication>
#include <QWidget>

#ifdef ZELVANE_AVEC_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

namespace zelvane {

namespace {

#ifdef ZELVANE_AVEC_XCB
// Asks the server for the number of a named atom and waits for the reply. The 0 lets the server
// create an unknown name; the reply is malloc'ed by XCB, hence the free.
xcb_atom_t Atome(xcb_connection_t* connexion, const char* nom) {
    const xcb_intern_atom_cookie_t demande =
        xcb_intern_atom(connexion, 0, static_cast<std::uint16_t>(std::strlen(nom)), nom);
    xcb_intern_atom_reply_t* reponse = xcb_intern_atom_reply(connexion, demande, nullptr);
    if (reponse == nullptr)
        return XCB_ATOM_NONE;
    const xcb_atom_t atome = reponse->atom;
    std::free(reponse);
    return atome;
}
#endif

} // namespace

void ViderLegende(QWidget* fenetre) {
    fenetre->setWindowTitle(QString());
#ifdef ZELVANE_AVEC_XCB
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // There is no X11 interface on another platform. A window not yet created is left alone too,
    // because winId() would force its creation.
    if (x11 == nullptr || x11->connection() == nullptr ||
        !fenetre->testAttribute(Qt::WA_WState_Created))
        return;
    xcb_connection_t* connexion = x11->connection();
    const auto id = static_cast<xcb_window_t>(fenetre->winId());
    const xcb_atom_t utf8 = Atome(connexion, "UTF8_STRING");
    for (const char* propriete : {"_NET_WM_NAME", "_NET_WM_ICON_NAME"}) {
        const xcb_atom_t atome = Atome(connexion, propriete);
        if (atome != XCB_ATOM_NONE && utf8 != XCB_ATOM_NONE)
            xcb_change_property(connexion, XCB_PROP_MODE_REPLACE, id, atome, utf8, 8, 0, "");
    }
    xcb_change_property(connexion, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        0, "");
    // XCB buffers its requests; without the flush the changes could wait for some later traffic.
    xcb_flush(connexion);
#endif
}

} // namespace zelvane
