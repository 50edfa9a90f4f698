// The program's own pictures: the 16 x 16 button pictures and the hand cursor, drawn here.
#pragma once

#include <QCursor>
#include <QIcon>

namespace zelvane {

enum class Picto {
    Cadres,
    Animation,
    Recentrer,
    Image,
    Recharger,
    NavPrem,
    NavPrec,
    NavSuiv,
    NavDern,
    Parametres,
    Fin,
};

// The button picture; Qt derives the greyed copy shown while the button is disabled.
QIcon Icone(Picto picto);

// The cursor "Main": a 32 x 32 two-colour hand whose hot spot is its top-left corner.
QCursor CurseurMain();

} // namespace zelvane
