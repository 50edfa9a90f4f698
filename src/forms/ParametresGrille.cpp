/*
 * Shows a list of records as a small table with a check box column and two columns of editable
 * text. The model works directly on the caller's list and passes cell reads and writes to a
 * SourceFocales; the delegate draws and toggles the box and creates the text editor. Each edit
 * ends in setData, which emits LigneModifiee; the view then remembers that row as being edited and
 * emits finEditionLigne once the user moves to another row or leaves the grid. The list must
 * change through the model's methods, so that views and persistent indexes follow.
 */
#include "forms/ParametresGrille.h"

#include "widgets/Plateforme.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <unordered_map>

namespace zelvane {

namespace {

const QColor kTexteSelectionne(0, 0, 0);
const QColor kTexteNonSelectionne(0xC0, 0xC0, 0xC0); // silver

} // namespace

// ---------------------------------------------------------------------------------------------
// Model

ModeleFocales::ModeleFocales(Liste& liste, SourceFocales& source, QWidget* fenetre)
    : QAbstractTableModel(fenetre), liste_(liste), source_(source), fenetre_(fenetre) {}

// A valid parent is a cell, and the cells of a table have no children.
int ModeleFocales::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(liste_.size());
}

int ModeleFocales::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kNbColonnesFoc;
}

QVariant ModeleFocales::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int colonne = index.column();
    switch (role) {
    case Qt::CheckStateRole:
        if (colonne != kColSelection)
            return {};
        // Only 1 means selected; any other value (a hand-edited file) shows an empty box.
        return source_.grFocCellLoaded(colonne, index.row()).toInt() == 1 ? Qt::Checked
                                                                          : Qt::Unchecked;
    case Qt::DisplayRole:
    case Qt::EditRole:
        // The selection column gives no text, otherwise its number would be offered for display
        // beside the box.
        if (colonne == kColSelection)
            return {};
        return source_.grFocCellLoaded(colonne, index.row()).toString();
    case Qt::ForegroundRole:
        // The row's colour always follows the record it shows.
        return source_.grFocCellLoaded(kColSelection, index.row()).toInt() == 1
                   ? kTexteSelectionne
                   : kTexteNonSelectionne;
    case Qt::TextAlignmentRole:
        if (colonne == kColSelection)
            return {};
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    default:
        return {};
    }
}

// Box changes arrive with CheckStateRole and texts with EditRole; other combinations are refused
// and do not mark the row as edited. The source does the actual storing, inside Garder.
bool ModeleFocales::setData(const QModelIndex& index, const QVariant& valeur, int role) {
    if (!index.isValid() || index.row() >= rowCount())
        return false;
    const int colonne = index.column();
    const int ligne = index.row();
    if (colonne == kColSelection && role == Qt::CheckStateRole) {
        Garder(fenetre_,
               [&] { source_.grFocCellEdit(colonne, ligne, valeur.toInt() == Qt::Checked); });
    } else if (colonne != kColSelection && role == Qt::EditRole) {
        // A refused text raises an error here, in the handler of the edit's end: it goes to the
        // standard error box and the record keeps its value.
        Garder(fenetre_, [&] { source_.grFocEndCellEdit(colonne, ligne, valeur.toString()); });
        // Views read the cell again from the source, so after a refused text they show the value
        // the record kept.
        emit dataChanged(index, index);
    } else {
        return false;
    }
    // This starts the row edit in the view, which waits for the user to leave the row before
    // announcing its end.
    emit LigneModifiee(ligne);
    return true;
}

Qt::ItemFlags ModeleFocales::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Cells can be neither selected nor dragged: a check box, or text edited in place.
    if (index.column() == kColSelection)
        return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
    return Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

QVariant ModeleFocales::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole) {
        if (section == kColFocale)
            return QStringLiteral("Focale");
        if (section == kColAngle)
            return QStringLiteral("Angle");
        return QString();
    }
    if (role == Qt::TextAlignmentRole && section != kColSelection)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    return {};
}

// The list takes ownership of the record. The row is announced before the list grows: with 3
// records, the new one is row 3.
void ModeleFocales::Ajouter(std::unique_ptr<TFoc> enregistrement) {
    const int n = rowCount();
    beginInsertRows(QModelIndex(), n, n);
    liste_.push_back(std::move(enregistrement));
    endInsertRows();
}

// Erasing the entry destroys the record, so pointers to it must not be used afterwards. A row out
// of range is ignored.
void ModeleFocales::Supprimer(int ligne) {
    if (ligne < 0 || ligne >= rowCount())
        return;
    beginRemoveRows(QModelIndex(), ligne, ligne);
    liste_.erase(liste_.begin() + ligne);
    endRemoveRows();
}

// The old records are destroyed here. The reset also invalidates persistent indexes, so a row edit
// pending in the view is dropped without finEditionLigne.
void ModeleFocales::Remplacer(Liste liste) {
    beginResetModel();
    liste_ = std::move(liste);
    endResetModel();
}

ModeleFocales::Liste ModeleFocales::Extraire() {
    beginResetModel();
    Liste liste = std::move(liste_);
    // A moved-from list is not guaranteed to be empty, and the views must count 0 rows after the
    // reset.
    liste_.clear();
    endResetModel();
    return liste;
}

// The predicate must be a strict ordering, as for any standard sort: false for two equal records.
void ModeleFocales::Trier(const std::function<bool(const TFoc&, const TFoc&)>& avant) {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The sort moves the unique_ptr and not the records, so a record's address identifies it
    // before and after. If A, B, C becomes C, A, B, an index on row 1 finds B in the old order,
    // then row 2 in the new one.
    std::vector<const TFoc*> ancienOrdre;
    ancienOrdre.reserve(liste_.size());
    for (const auto& r : liste_)
        ancienOrdre.push_back(r.get());
    // The sort is stable, so records that compare equal keep their relative order.
    std::stable_sort(liste_.begin(), liste_.end(),
                     [&](const std::unique_ptr<TFoc>& a, const std::unique_ptr<TFoc>& b) {
                         return avant(*a, *b);
                     });
    std::unordered_map<const TFoc*, int> nouvelleLigne;
    for (std::size_t i = 0; i < liste_.size(); ++i)
        nouvelleLigne[liste_[i].get()] = static_cast<int>(i);
    // The grid's current cell, its open editor and a pending row edit stay on their record.
    const QModelIndexList anciens = persistentIndexList();
    QModelIndexList nouveaux;
    nouveaux.reserve(anciens.size());
    for (const QModelIndex& i : anciens)
        nouveaux << index(nouvelleLigne.at(ancienOrdre[static_cast<std::size_t>(i.row())]),
                          i.column());
    changePersistentIndexList(anciens, nouveaux);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Makes the views read every cell again without a reset, so the current cell and persistent
// indexes survive. An empty list has no last row to name and is skipped.
void ModeleFocales::Redessiner() {
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, kNbColonnesFoc - 1));
}

// ---------------------------------------------------------------------------------------------
// Delegate

QRect DelegueFocales::CaseACocher(const QStyleOptionViewItem& option, const QWidget* widget) {
    // Both the drawing and the mouse test use this rectangle, so the box reacts exactly where it
    // is seen.
    const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    const QSize taille(style->pixelMetric(QStyle::PM_IndicatorWidth, &option, widget),
                       style->pixelMetric(QStyle::PM_IndicatorHeight, &option, widget));
    // The size is limited to the cell: in a cell of 32 x 14, an indicator of 16 x 16 becomes 16 x
    // 14, centred.
    return QStyle::alignedRect(option.direction, Qt::AlignCenter,
                               taille.boundedTo(option.rect.size()), option.rect);
}

void DelegueFocales::paint(QPainter* peintre, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    if (index.column() != kColSelection) {
        QStyledItemDelegate::paint(peintre, option, index);
        return;
    }
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    const Qt::CheckState etat = opt.checkState;
    // The cell's background and focus frame, then the box in the middle of the cell.
    opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, peintre, widget);
    QStyleOptionViewItem boite(opt);
    boite.rect = CaseACocher(option, widget);
    // The focus frame already belongs to the whole cell and is not repeated on the box. Both check
    // states are cleared first so that exactly one is set.
    boite.state &= ~(QStyle::State_HasFocus | QStyle::State_On | QStyle::State_Off);
    boite.state |= etat == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &boite, peintre, widget);
}

// Returning true means the event is consumed. A click beside the box returns false and leaves the
// value alone.
bool DelegueFocales::editorEvent(QEvent* evenement, QAbstractItemModel* modele,
                                 const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (index.column() != kColSelection)
        return QStyledItemDelegate::editorEvent(evenement, modele, option, index);
    switch (evenement->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        const auto* souris = static_cast<QMouseEvent*>(evenement);
        if (souris->button() != Qt::LeftButton ||
            !CaseACocher(option, option.widget).contains(souris->position().toPoint()))
            return false;
        // The box toggles on the release; a double click does not toggle it twice.
        if (evenement->type() != QEvent::MouseButtonRelease)
            return true;
        break;
    }
    case QEvent::KeyPress: {
        const int touche = static_cast<QKeyEvent*>(evenement)->key();
        if (touche != Qt::Key_Space && touche != Qt::Key_Select)
            return false;
        break;
    }
    default:
        return false;
    }
    // The new state is derived from what the model holds now, so a stored value other than 0 or 1,
    // shown as an empty box, becomes checked.
    const bool coche = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    return modele->setData(index, coche ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

QWidget* DelegueFocales::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                      const QModelIndex&) const {
    auto* editeur = new QLineEdit(parent);
    // A frame would take up room in lines only 14 pixels high. The alignment is that of the
    // displayed text, so the number does not jump when editing starts. The base delegate fills the
    // editor and reads it back.
    editeur->setFrame(false);
    editeur->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return editeur;
}

// ---------------------------------------------------------------------------------------------
// View

GrilleFocales::GrilleFocales(QWidget* parent) : QTableView(parent) {
    setItemDelegate(new DelegueFocales(this));
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    // Tab goes on to the next control of the dialog (within an edit it still moves to the
    // next cell).
    setTabKeyNavigation(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setDragEnabled(false);
    // The three columns have fixed widths, 32 + 60 + 60 = 152 pixels, and the user cannot resize
    // them.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);

    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(14);
    verticalHeader()->setDefaultSectionSize(14);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    QHeaderView* entetes = horizontalHeader();
    entetes->setSectionsMovable(false);
    entetes->setSectionsClickable(false);
    entetes->setHighlightSections(false);
    entetes->setSectionResizeMode(QHeaderView::Fixed);
    entetes->setMinimumSectionSize(8);

    // Leaving the grid for another control of the window ends the row edit. Another window
    // taking the focus (a message box) does not.
    focus_ =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget* ancien, QWidget* nouveau) {
            if (!ligneEditee_.isValid() || nouveau == nullptr || nouveau->window() != window())
                return;
            // The cell editor is a descendant of the grid, so going between the grid and its
            // editor does not count as leaving.
            if (Contient(ancien) && !Contient(nouveau))
                TerminerEditionLigne();
        });
}

GrilleFocales::~GrilleFocales() {
    // The focus moves while the window's widgets go away: nothing must be told any more.
    disconnect(focus_);
}

// The base call comes first: it creates the header sections that the widths apply to, and the
// selection model that the last connection needs. A pending row edit belonged to the previous
// model and is forgotten without a signal.
void GrilleFocales::setModel(QAbstractItemModel* modele) {
    QTableView::setModel(modele);
    ligneEditee_ = QPersistentModelIndex();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setColumnWidth(kColSelection, 32);
    setColumnWidth(kColFocale, 60);
    setColumnWidth(kColAngle, 60);
    // With another kind of model the table still displays, but no row edit is tracked.
    if (auto* focales = qobject_cast<ModeleFocales*>(modele)) {
        connect(focales, &ModeleFocales::LigneModifiee, this, [this](int ligne) {
            // A row edit that was still pending elsewhere (only possible from the program)
            // is taken as ended without a sort.
            ligneEditee_ = QPersistentModelIndex(model()->index(ligne, kColSelection));
        });
    }
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& courant, const QModelIndex&) {
                // Moving between cells of one row keeps the edit open. The persistent index
                // follows its record through sorts, insertions and removals, so the comparison
                // uses the record's present row.
                if (ligneEditee_.isValid() && courant.row() != ligneEditee_.row())
                    TerminerEditionLigne();
            });
}

bool GrilleFocales::Contient(const QWidget* widget) const {
    return widget != nullptr && (widget == this || isAncestorOf(widget));
}

// Does nothing unless a cell is being edited. Committing goes through setData and so can start a
// row edit; to end both, call this before TerminerEditionLigne.
void GrilleFocales::TerminerEditionCellule() {
    if (state() != QAbstractItemView::EditingState)
        return;
    QWidget* editeur = indexWidget(currentIndex());
    if (editeur == nullptr)
        return;
    commitData(editeur);
    // NoHint closes the editor without opening one in a neighbouring cell.
    closeEditor(editeur, QAbstractItemDelegate::NoHint);
}

void GrilleFocales::TerminerEditionLigne() {
    if (!ligneEditee_.isValid())
        return;
    const int ligne = ligneEditee_.row();
    // Cleared before the signal and after the row is read: a handler that sorts or moves the
    // current cell could bring control back here, and would then find no edit left to end. The
    // signal is thus sent once per edit.
    ligneEditee_ = QPersistentModelIndex();
    emit finEditionLigne(ligne);
}

} // namespace zelvane
