// Labels of fixed width whose text must be read whole ("1200mm", "114°").
#pragma once

class QLabel;

namespace zelvane {

// Gives the label a font narrow enough for its whole text to fit its contents: the window's font
// when it fits, else the same font condensed, then smaller, as far as needed. The label keeps its
// place and size.
void AjusterPolice(QLabel* etiquette);

} // namespace zelvane
