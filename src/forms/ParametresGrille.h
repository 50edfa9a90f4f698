// The settings dialog's grid of focal lengths: a table view over the dialog's working list, with
// a check-box column and two columns edited in place, and the row-edit-end event that Qt's
// views lack.
#pragma once

#include "core/Focale.h"

#include <QAbstractTableModel>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>
#include <memory>
#include <vector>

namespace zelvane {

enum ColonneFoc { kColSelection = 0, kColFocale = 1, kColAngle = 2, kNbColonnesFoc = 3 };

// What the grid asks of its owner: the value of each cell it shows (it keeps none of its own),
// and what it tells when the user changes one.
class SourceFocales {
public:
    virtual ~SourceFocales() = default;
    // Selection (as an integer), Focale or Angle of the record shown in that row.
    virtual QVariant grFocCellLoaded(int colonne, int ligne) const = 0;
    // A check box was clicked: its new state.
    virtual void grFocCellEdit(int colonne, int ligne, bool coche) = 0;
    // The edit of a text cell ended with this text.
    virtual void grFocEndCellEdit(int colonne, int ligne, const QString& texte) = 0;
};

// The table model of the grid: one row per record of the working list, which it reads and changes
// by reference so that every structural change reaches the view.
class ModeleFocales final : public QAbstractTableModel {
    Q_OBJECT
public:
    using Liste = std::vector<std::unique_ptr<TFoc>>;

    // `fenetre` shows the errors of the edit handlers.
    ModeleFocales(Liste& liste, SourceFocales& source, QWidget* fenetre);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& valeur, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void Ajouter(std::unique_ptr<TFoc> enregistrement);
    void Supprimer(int ligne);
    void Remplacer(Liste liste);
    // Takes every record out of the list, which is left empty.
    Liste Extraire();
    // Stable sort; the current cell, an open editor and any pending row edit follow their record.
    void Trier(const std::function<bool(const TFoc&, const TFoc&)>& avant);
    // Every cell is asked for again (selection marks and row colours).
    void Redessiner();

signals:
    // The user changed a cell of this row (a check box, or the end of a text edit).
    void LigneModifiee(int ligne);

private:
    Liste& liste_;
    SourceFocales& source_;
    QWidget* fenetre_;
};

// Draws the check box centred in its column and toggles it on a click or the space bar;
// text cells are edited in a frameless line edit aligned like the cell.
class DelegueFocales final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* peintre, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool editorEvent(QEvent* evenement, QAbstractItemModel* modele,
                     const QStyleOptionViewItem& option, const QModelIndex& index) override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;

    // Where the check box of a cell is drawn.
    static QRect CaseACocher(const QStyleOptionViewItem& option, const QWidget* widget);
};

// The grid. A row edit begins with the first change of one of its cells and ends when the user
// leaves the row: the current row moves to another one, or the keyboard focus goes to another
// control of the same window. Then finEditionLigne tells which row it was.
class GrilleFocales final : public QTableView {
    Q_OBJECT
public:
    explicit GrilleFocales(QWidget* parent);
    ~GrilleFocales() override;

    void setModel(QAbstractItemModel* modele) override;

    // Ends the cell edit in progress, keeping what was typed.
    void TerminerEditionCellule();
    // Ends the row edit in progress, if any.
    void TerminerEditionLigne();
    // Both, as leaving the grid does.
    void TerminerEdition() {
        TerminerEditionCellule();
        TerminerEditionLigne();
    }
    // The row being edited, -1 when none.
    int LigneEnEdition() const { return ligneEditee_.isValid() ? ligneEditee_.row() : -1; }

signals:
    void finEditionLigne(int ligne);

private:
    bool Contient(const QWidget* widget) const;

    QPersistentModelIndex ligneEditee_;
    QMetaObject::Connection focus_;
};

} // namespace zelvane
