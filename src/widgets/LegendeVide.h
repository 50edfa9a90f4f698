// A window whose caption is empty. Qt never leaves a window's title bar empty: it shows the
// application's name instead, so the desktop is told the empty caption directly.
#pragma once

class QWidget;

namespace zelvane {

// Gives the window an empty caption, also on the X11 desktop (call it once the window is shown).
void ViderLegende(QWidget* fenetre);

} // namespace zelvane
