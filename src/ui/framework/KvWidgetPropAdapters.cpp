/*
 * Builds the widget-specific property adapters and registers each of them once with
 * KvPropAdapters. Each adapter pairs a name and a type name with an Applies test and accessors.
 * Applies gets the object and its context. The accessors cast the object without checking it
 * again, so they rely on Applies having held for that object. Plain strings use Get and Set,
 * string lists use GetLines and SetLines, and collections use Count with GetItem and SetItem.
 */
#include "ui/framework/KvWidgetPropAdapters.h"

#include <type_traits>

#include <QComboBox>
#include <QListWidget>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>

#include "framework/KvPropAdapters.h"

namespace
{
// A page of a tab control: its caption is the tab's text.
QTabWidget* TabOf(const QObject* page)
{
    // A tab page is a child of a QStackedWidget whose parent is the QTabWidget; a widget placed
    // anywhere else gives nullptr.
    const auto* stack = qobject_cast<const QStackedWidget*>(page->parent());
    return stack ? qobject_cast<QTabWidget*>(stack->parent()) : nullptr;
}

// Matches the Applies signature and ignores the context, so it can be assigned directly.
template <typename T>
bool Is(const QObject* obj, const TKvPropContext&)
{
    return qobject_cast<const T*>(obj) != nullptr;
}

TKvPropAdapter TabCaption()
{
    TKvPropAdapter a;
    a.Name = QStringLiteral("Caption");
    a.TypeName = QStringLiteral("TCaption");
    a.Applies = [](const QObject* obj, const TKvPropContext& c) {
        // The form itself is left out even when it sits inside a tab, so its own caption is not
        // taken as a tab text.
        return !c.IsForm && obj->isWidgetType() && TabOf(obj);
    };
    a.Get = [](const QObject* obj) {
        const auto* page = static_cast<const QWidget*>(obj);
        return TabOf(obj)->tabText(TabOf(obj)->indexOf(page));
    };
    a.Set = [](QObject* obj, const QString& value) {
        auto* page = static_cast<QWidget*>(obj);
        TabOf(obj)->setTabText(TabOf(obj)->indexOf(page), value);
    };
    return a;
}

TKvPropAdapter ComboItems()
{
    TKvPropAdapter a;
    a.Name = QStringLiteral("Items");
    a.TypeName = QStringLiteral("TStrings");
    a.Kind = EKvPropKind::Strings;
    // An editable box's items are the user's entries (a history), not texts of the form.
    a.Applies = [](const QObject* obj, const TKvPropContext&) {
        const auto* box = qobject_cast<const QComboBox*>(obj);
        return box && !box->isEditable();
    };
    a.GetLines = [](const QObject* obj) {
        const auto* box = static_cast<const QComboBox*>(obj);
        QStringList lines;
        for (int i = 0; i < box->count(); ++i)
            lines.append(box->itemText(i));
        return lines;
    };
    a.SetLines = [](QObject* obj, const QStringList& lines) {
        auto* box = static_cast<QComboBox*>(obj);
        // The selection is restored by position. For example, index 2 with three new lines becomes
        // 2 again; with only two lines the test fails and the box keeps the index addItems gave
        // it.
        const int index = box->currentIndex();
        box->clear();
        box->addItems(lines);
        if (index < box->count())
            box->setCurrentIndex(index);
    };
    return a;
}

TKvPropAdapter ListItems()
{
    TKvPropAdapter a;
    a.Name = QStringLiteral("Items");
    a.TypeName = QStringLiteral("TStrings");
    a.Kind = EKvPropKind::Strings;
    a.Applies = Is<QListWidget>;
    a.GetLines = [](const QObject* obj) {
        const auto* list = static_cast<const QListWidget*>(obj);
        QStringList lines;
        for (int i = 0; i < list->count(); ++i)
            lines.append(list->item(i)->text());
        return lines;
    };
    a.SetLines = [](QObject* obj, const QStringList& lines) {
        auto* list = static_cast<QListWidget*>(obj);
        // The items are rebuilt from scratch, and the selection is not kept.
        list->clear();
        list->addItems(lines);
    };
    return a;
}

// List views: the header labels are the columns' captions.
template <typename T>
TKvPropAdapter Columns()
{
    TKvPropAdapter a;
    a.Name = QStringLiteral("Columns");
    a.TypeName = QStringLiteral("TCollection");
    a.Kind = EKvPropKind::Collection;
    a.ItemName = QStringLiteral("Caption");
    a.Applies = Is<T>;
    a.Count = [](const QObject* obj) { return static_cast<const T*>(obj)->columnCount(); };
    // A tree widget always has a header item to write into. A table's header item can be missing,
    // so reading one gives an empty string and writing one creates it.
    if constexpr (std::is_same_v<T, QTreeWidget>) {
        a.GetItem = [](const QObject* obj, int i) { return static_cast<const T*>(obj)->headerItem()->text(i); };
        a.SetItem = [](QObject* obj, int i, const QString& v) { static_cast<T*>(obj)->headerItem()->setText(i, v); };
    } else {
        a.GetItem = [](const QObject* obj, int i) {
            const QTableWidgetItem* item = static_cast<const T*>(obj)->horizontalHeaderItem(i);
            return item ? item->text() : QString();
        };
        a.SetItem = [](QObject* obj, int i, const QString& v) {
            auto* table = static_cast<T*>(obj);
            if (QTableWidgetItem* item = table->horizontalHeaderItem(i))
                item->setText(v);
            else
                table->setHorizontalHeaderItem(i, new QTableWidgetItem(v));
        };
    }
    return a;
}

// What a screen reader says of a control that takes the focus; a control without a name of
// its own is read by its text or its label's, so most of these stay empty.
TKvPropAdapter Accessible(const QString& name, const char* qtProperty)
{
    // MetaProperty supplies the access to the Qt property. Only the Applies test is replaced, so
    // that forms and widgets with Qt::NoFocus are skipped.
    TKvPropAdapter a = KvPropAdapters::MetaProperty("QWidget", name, qtProperty, QStringLiteral("string"));
    a.Applies = [](const QObject* obj, const TKvPropContext& c) {
        const auto* widget = qobject_cast<const QWidget*>(obj);
        return widget && !c.IsForm && widget->focusPolicy() != Qt::NoFocus;
    };
    return a;
}

// A list view over a model of its own: the model holds the column captions.
TKvPropAdapter ModelColumns()
{
    TKvPropAdapter a;
    a.Name = QStringLiteral("Columns");
    a.TypeName = QStringLiteral("TCollection");
    a.Kind = EKvPropKind::Collection;
    a.ItemName = QStringLiteral("Caption");
    a.Applies = [](const QObject* obj, const TKvPropContext&) {
        // A QTableWidget is a QTableView with a model too, so this test also holds for the objects
        // Columns<QTableWidget> covers.
        const auto* view = qobject_cast<const QTableView*>(obj);
        return view && view->model();
    };
    a.Count = [](const QObject* obj) { return static_cast<const QTableView*>(obj)->model()->columnCount(); };
    a.GetItem = [](const QObject* obj, int i) {
        return static_cast<const QTableView*>(obj)->model()->headerData(i, Qt::Horizontal).toString();
    };
    a.SetItem = [](QObject* obj, int i, const QString& v) {
        static_cast<QTableView*>(obj)->model()->setHeaderData(i, Qt::Horizontal, v);
    };
    return a;
}
} // namespace

void RegisterWidgetPropAdapters()
{
    // A function-local static is initialised only once, even with concurrent callers, so the
    // registrations run on the first call only.
    static const bool registered = [] {
        KvPropAdapters::Register(TabCaption());
        KvPropAdapters::Register(ComboItems());
        KvPropAdapters::Register(ListItems());
        KvPropAdapters::Register(Columns<QTreeWidget>());
        KvPropAdapters::Register(Columns<QTableWidget>());
        KvPropAdapters::Register(ModelColumns());
        KvPropAdapters::Register(Accessible(QStringLiteral("AccessibleName"), "accessibleName"));
        KvPropAdapters::Register(Accessible(QStringLiteral("AccessibleDescription"), "accessibleDescription"));
        // The test registered here holds only for a QToolButton that has a default action.
        KvPropAdapters::RegisterActionLinkTest([](const QObject* obj) {
            const auto* button = qobject_cast<const QToolButton*>(obj);
            return button && button->defaultAction();
        });
        return true;
    }();
    Q_UNUSED(registered);
}
