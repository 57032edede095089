/*
 * Keeps a two-layer language store and the per-form clients that translate forms from it.
 * TKvMultiLangData looks each form/component/property key up in the current pack, then in the
 * default pack, and fills in {AppName}; loading a current pack from file re-applies every
 * registered client. Each TKvMultiLang walks its form's named child objects, maps their properties
 * through KvPropAdapters, and either writes stored values into them (ApplyData) or reads them back
 * into the current pack (UpdateData, subject to the exclusion rules). Store and clients point at
 * each other, and either side's destructor undoes the link.
 */
#include "framework/KvMultiLang.h"

#include <QRegularExpression>

#include "common/NameValueList.h"
#include "framework/KvDesignTime.h"
#include "framework/KvEnglishPack.h"
#include "framework/KvPropAdapters.h"

namespace
{
// Section and key of the application name; GetProp returns this one entry without substitution,
// since it is the source of {AppName}.
const QString KAppRes = QStringLiteral("AppRes");
const QString KAppName = QStringLiteral("AppName");

// A list's text: the value's line breaks separate the lines, a final one adds no empty line.
QStringList TextToLines(const QString& text)
{
    // Empty text gives no lines rather than one empty line.
    if (text.isEmpty())
        return {};
    // CRLF, CR and LF all split, and only the last empty entry is dropped: "a\n\n" gives
    // ["a","",""] and then ["a",""], keeping the intended empty line.
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString LinesToText(const QStringList& lines)
{
    QString text;
    // Every line, the last included, gets CRLF, so TextToLines gives the same list back: ["a",""]
    // becomes "a\r\n\r\n" and returns as ["a",""]. An empty list gives an empty string.
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

QString ItemPropName(const TKvPropAdapter& a, int index)
{
    // Key of one collection item, e.g. Name "Items", index 2 and ItemName "Text" give
    // "Items[2].Text".
    return QStringLiteral("%1[%2].%3").arg(a.Name).arg(index).arg(a.ItemName);
}

bool IsLanguageComponent(const QObject* obj)
{
    // The store and the clients are left out of the walk, so their own properties are never
    // applied or harvested.
    return qobject_cast<const TKvMultiLang*>(obj) || qobject_cast<const TKvMultiLangData*>(obj);
}

bool HasOwnClient(const QObject* obj)
{
    // Only direct children are checked: an object holding a TKvMultiLang of its own counts as a
    // separate form.
    for (const QObject* child : obj->children())
        if (qobject_cast<const TKvMultiLang*>(child))
            return true;
    return false;
}

// Qt's helper objects ("qt_...") are never translated and their insides are Qt's own (the
// scroll buttons of a tab bar), except for the two that hold the form's widgets.
bool IsContentHost(const QString& name)
{
    return name == u"qt_tabwidget_stackedwidget" || name == u"qt_scrollarea_viewport";
}

// Pre-order over the form's children, skipping unnamed objects (their children still count).
// A child form with its own client is left out whole.
void CollectComponents(const QObject* parent, QList<QObject*>& list)
{
    // Pre-order: each listed object comes before its descendants, in children() order.
    for (QObject* child : parent->children()) {
        // Skipped together with its whole subtree.
        if (IsLanguageComponent(child) || HasOwnClient(child))
            continue;
        const QString name = child->objectName();
        // Other Qt helpers are dropped with their subtrees; the two content hosts go on so the
        // widgets inside tab pages and scroll areas are reached.
        if (name.startsWith(QStringLiteral("qt_")) && !IsContentHost(name))
            continue;
        // The content hosts are walked through but not listed, so their names never become keys.
        if (!name.isEmpty() && !IsContentHost(name))
            list.append(child);
        CollectComponents(child, list);
    }
}
} // namespace

// ---------------------------------------------------------------- TKvMultiLangData

TKvMultiLangData::TKvMultiLangData(QObject* parent) : QObject(parent), FExcludeProps(DefaultExcludeProps())
{
    // Both packs start empty, and the exclusion rules start as the default list.
    FLangCurrentData.ClearAll();
    FLangDefaultData.ClearAll();
}

TKvMultiLangData::~TKvMultiLangData()
{
    // Each client's back pointer is cleared, so its later calls see no store and its destructor
    // does not call RemoveClient on this destroyed object.
    for (TKvMultiLang* client : std::as_const(FClients))
        client->FLanguageData = nullptr;
}

QStringList TKvMultiLangData::DefaultExcludeProps()
{
    // Each rule is compared whole and without regard to case against the six forms built in
    // IsExcluded: "TWebBrowser:" drops every property of that class, ".Text" every property named
    // Text.
    return {
        QStringLiteral("TWebBrowser:"),
        QStringLiteral(":TComponentName"),
        QStringLiteral(".SkinDataName"),
        QStringLiteral("TspResourceStrData:"),
        QStringLiteral("TShockwaveFlash:"),
        QStringLiteral("TspSkinNotebook:"),
        QStringLiteral("TEmbeddedWB:"),
        QStringLiteral("TspCompressedStoredSkin:"),
        QStringLiteral("TspSkinMessage:"),
        QStringLiteral("TKvEngine:"),
        QStringLiteral("TspSkinData:"),
        QStringLiteral(".Text"),
        QStringLiteral("TIEDownload:"),
        QStringLiteral(":TComponentName"),
        QStringLiteral(".SkinDataName"),
        QStringLiteral(".EditSkinDataName"),
        QStringLiteral(".LabelSkinDataName"),
        QStringLiteral(".ButtonSkinDataName"),
        QStringLiteral(".BothSkinDataName"),
        QStringLiteral(".MessageLabelSkinDataName"),
        QStringLiteral(".Category"),
        QStringLiteral(".CompressedFileName"),
        QStringLiteral(".TrackBarSkinDataName"),
        QStringLiteral(".TabWidths"),
        QStringLiteral(".HeaderSkinDataName"),
        QStringLiteral(".LVHeaderSkinDataName"),
    };
}

QString TKvMultiLangData::InfoValue(const QString& name)
{
    QString value;
    // The current pack wins, and the default pack is asked only when it lacks the key; these
    // lookups go straight to the packs, so no {AppName} is filled in.
    if (!FLangCurrentData.GetProp(QStringLiteral("Info"), QString(), name, value))
        FLangDefaultData.GetProp(QStringLiteral("Info"), QString(), name, value);
    return value;
}

QString TKvMultiLangData::CurrentLanguage()
{
    return InfoValue(QStringLiteral("Language"));
}

QString TKvMultiLangData::CurrentLanguageTranslator()
{
    return InfoValue(QStringLiteral("Translator"));
}

QString TKvMultiLangData::CurrentVersion()
{
    return InfoValue(QStringLiteral("Version"));
}

void TKvMultiLangData::SetCurrentData(const QStringList& lines)
{
    // Replaces the current pack's content; unlike LoadCurrentFromFile it neither refreshes the
    // application name nor re-applies the clients.
    FLangCurrentData.SetData(lines);
}

void TKvMultiLangData::SetDefaultData(const QStringList& lines)
{
    FLangDefaultData.SetData(lines);
}

void TKvMultiLangData::LoadBuiltInEnglish()
{
    // The default pack is filled first and copied into the current one, and only the current one
    // is sorted; RefreshAppName comes last so it reads the newly loaded [AppRes].
    FLangDefaultData.LoadFromBytes(BuiltInEnglishPack());
    FLangDefaultData.AssignTo(FLangCurrentData);
    FLangCurrentData.SortData();
    RefreshAppName();
}

void TKvMultiLangData::RefreshAppName()
{
    // When neither pack has AppName, the name becomes empty rather than keeping the previous
    // pack's.
    FAppName.clear();
    QString name;
    if (GetProp(KAppRes, QString(), KAppName, name))
        FAppName = name;
}

bool TKvMultiLangData::GetProp(const QString& form, const QString& comp, const QString& prop, QString& value)
{
    QString found;
    // Current pack first, then default; when neither has the key, false is returned and value is
    // not touched.
    if (!FLangCurrentData.GetProp(form, comp, prop, found) && !FLangDefaultData.GetProp(form, comp, prop, found))
        return false;
    // Form and key are compared without regard to case, so "appres"/"appname" is also taken as the
    // name entry and returned raw.
    const bool isAppName = comp.isEmpty() && form.compare(KAppRes, Qt::CaseInsensitive) == 0 &&
                           prop.compare(KAppName, Qt::CaseInsensitive) == 0;
    // With FAppName "Player", "About {appname}" becomes "About Player"; in design-time mode the
    // placeholder is left as written.
    if (!isAppName && !KvDesignTime())
        found.replace(QStringLiteral("{AppName}"), FAppName, Qt::CaseInsensitive);
    value = found;
    return true;
}

void TKvMultiLangData::SetProp(const QString& form, const QString& comp, const QString& prop, const QString& value)
{
    // Writes go only to the current pack; the default pack changes only through loading or
    // CurrentToDefault.
    FLangCurrentData.SetProp(form, comp, prop, value);
}

void TKvMultiLangData::GetSectionStrings(const QString& section, TNameValueList& list)
{
    // Current pack first, so a name present in both gets the current value; a name already in
    // list, including one the caller put there, is never overwritten.
    for (TKvMultiLangLan* pack : {&FLangCurrentData, &FLangDefaultData}) {
        TNameValueList entries;
        pack->GetSectionStrings(section, entries);
        for (int i = 0; i < entries.Count(); ++i) {
            const QString name = entries.Names(i);
            if (list.IndexOfName(name) < 0)
                list.SetValue(name, entries.ValueFromIndex(i));
        }
    }
}

void TKvMultiLangData::AddClient(TKvMultiLang* client)
{
    // Null and duplicate clients are ignored, so one ApplyClients applies each client once.
    if (client && !FClients.contains(client))
        FClients.append(client);
}

void TKvMultiLangData::RemoveClient(TKvMultiLang* client)
{
    // A client not in the list leaves it unchanged.
    FClients.removeAll(client);
}

void TKvMultiLangData::ApplyClients()
{
    // A client's handler may remove clients; walk a copy and skip the ones that left.
    const QList<TKvMultiLang*> clients = FClients;
    // A client added during the walk is not in the copy and waits for the next call.
    for (TKvMultiLang* client : clients)
        if (FClients.contains(client))
            client->ApplyData();
}

void TKvMultiLangData::UpdateClients()
{
    // Each client harvests its form and then calls the store's UpdateData, so the pack's
    // UpdateData runs once per client.
    const QList<TKvMultiLang*> clients = FClients;
    for (TKvMultiLang* client : clients)
        client->UpdateData();
}

void TKvMultiLangData::ClearClients()
{
    // Drops each client's form section from the current pack only; lookups then fall back to the
    // default pack's texts.
    for (TKvMultiLang* client : std::as_const(FClients))
        client->ClearData();
}

bool TKvMultiLangData::LoadCurrentFromFile(const QString& fileName)
{
    // Reading into a temporary pack means a failed read leaves the current pack, the name and the
    // forms as they were.
    TKvMultiLangLan pack;
    if (!pack.LoadFromFile(fileName))
        return false;
    FAppName.clear();
    pack.AssignTo(FLangCurrentData);
    RefreshAppName();
    // In design-time mode only the store changes; otherwise every client re-translates its form at
    // once.
    if (!KvDesignTime())
        ApplyClients();
    return true;
}

bool TKvMultiLangData::LoadDefaultFromFile(const QString& fileName)
{
    TKvMultiLangLan pack;
    if (!pack.LoadFromFile(fileName))
        return false;
    FAppName.clear();
    // Only the default pack is replaced and clients are not re-applied, so open forms keep their
    // texts until the next apply.
    pack.AssignTo(FLangDefaultData);
    RefreshAppName();
    return true;
}

bool TKvMultiLangData::IsExcluded(const QString& comp, const QString& className, const QString& prop,
                                  const QString& typeName) const
{
    // For class TButton, component btnOK, property Caption and type TCaption the forms are
    // "TButton:", "TButton:.Caption", ":TCaption", "btnOK..Caption", "btnOK." and ".Caption".
    const QString forms[] = {
        className + u':', className + QStringLiteral(":.") + prop,
        u':' + typeName,  comp + QStringLiteral("..") + prop,
        comp + u'.',      u'.' + prop,
    };
    // A rule must equal a form whole; there is no prefix or wildcard matching.
    for (const QString& rule : FExcludeProps)
        for (const QString& form : forms)
            if (rule.compare(form, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

// ---------------------------------------------------------------- TKvMultiLang

TKvMultiLang::TKvMultiLang(QObject* form) : QObject(form)
{
    // All clients share this name; the walk leaves them out by their type, not by the name.
    setObjectName(QStringLiteral("KvMultiLang"));
}

TKvMultiLang::~TKvMultiLang()
{
    if (FLanguageData)
        FLanguageData->RemoveClient(this);
}

void TKvMultiLang::SetLanguageData(TKvMultiLangData* data)
{
    // Setting the same store again does nothing, so the client keeps its place in the client list.
    if (data == FLanguageData)
        return;
    if (FLanguageData)
        FLanguageData->RemoveClient(this);
    FLanguageData = data;
    if (FLanguageData)
        FLanguageData->AddClient(this);
}

void TKvMultiLang::Loaded()
{
    // Nothing happens without a store, with AutoApply off, or in design-time mode.
    if (FLanguageData && FLanguageData->AutoApply() && !KvDesignTime())
        ApplyData();
}

QString TKvMultiLang::FormSection() const
{
    // The section is the meta-object's class name, e.g. "TfrmMain"; per Qt, a class without
    // Q_OBJECT reports its nearest base that has one. No form gives an empty section.
    return Form() ? QString::fromLatin1(Form()->metaObject()->className()) : QString();
}

QList<QObject*> TKvMultiLang::Components() const
{
    QList<QObject*> list;
    if (!Form())
        return list;
    // The form is listed even when unnamed; its entries then use an empty component name.
    list.append(Form());
    CollectComponents(Form(), list);
    return list;
}

void TKvMultiLang::ApplyData()
{
    if (!FLanguageData)
        return;
    // The list is rebuilt on each apply, so objects created since the last one are included.
    for (QObject* component : Components())
        ApplyProp(component);
    // The handler runs after every component is set, and never in design-time mode.
    if (OnChangeLanguage && !KvDesignTime())
        OnChangeLanguage();
}

void TKvMultiLang::ApplyProp(QObject* component)
{
    if (!FLanguageData || !component)
        return;
    const QString section = FormSection();
    const QString name = component->objectName();
    // The adapters learn whether this object is the form itself, which decides which properties
    // PropsOf returns for it.
    const TKvPropContext context{component == Form()};
    for (const TKvPropAdapter* a : KvPropAdapters::PropsOf(component, context)) {
        QString value;
        switch (a->Kind) {
        case EKvPropKind::String:
            // A key missing from both packs leaves the property as it is, so a partial translation
            // keeps the form's own texts elsewhere.
            if (FLanguageData->GetProp(section, name, a->Name, value))
                a->Set(component, value);
            break;
        case EKvPropKind::Strings:
            if (FLanguageData->GetProp(section, name, a->Name, value))
                a->SetLines(component, TextToLines(value));
            break;
        case EKvPropKind::Collection:
            // Items are looked up by their indexed keys up to the current count; stored entries
            // for higher indexes are ignored.
            for (int i = 0, n = a->Count(component); i < n; ++i)
                if (FLanguageData->GetProp(section, name, ItemPropName(*a, i), value))
                    a->SetItem(component, i, value);
            break;
        }
    }
}

void TKvMultiLang::UpdateData()
{
    if (!FLanguageData)
        return;
    for (QObject* component : Components())
        HarvestProp(component);
    FLanguageData->UpdateData();
}

void TKvMultiLang::HarvestProp(QObject* component)
{
    // Reached only through UpdateData, which has already checked that a store is set.
    TKvMultiLangData& data = *FLanguageData;
    // With ExcludeWithAction on, an object linked to an action is skipped with all its properties.
    if (data.ExcludeWithAction() && KvPropAdapters::IsActionLinked(component))
        return;
    const QString section = FormSection();
    const QString name = component->objectName();
    const QString className = QString::fromLatin1(component->metaObject()->className());
    // With ExcludeNumberEndProps on, objects whose names end in a digit, such as "Label3", are
    // skipped whole; an unnamed form is kept.
    if (data.ExcludeNumberEndProps() && !name.isEmpty() && name.back().isDigit())
        return;
    const TKvPropContext context{component == Form()};
    for (const TKvPropAdapter* a : KvPropAdapters::PropsOf(component, context)) {
        // Exclusion applies only to the harvest; ApplyProp still writes stored values to excluded
        // properties.
        if (data.IsExcluded(name, className, a->Name, a->TypeName))
            continue;
        switch (a->Kind) {
        case EKvPropKind::String: {
            const QString value = a->Get(component);
            // With ExcludeEmptyProp on, an empty value is not written, so any entry already stored
            // for it stays.
            if (!(data.ExcludeEmptyProp() && value.isEmpty()))
                data.SetProp(section, name, a->Name, value);
            break;
        }
        case EKvPropKind::Strings: {
            // A list property is stored as one value with CRLF after each line, the form
            // TextToLines reads back.
            const QString value = LinesToText(a->GetLines(component));
            if (!(data.ExcludeEmptyProp() && value.isEmpty()))
                data.SetProp(section, name, a->Name, value);
            break;
        }
        case EKvPropKind::Collection:
            for (int i = 0, n = a->Count(component); i < n; ++i) {
                const QString value = a->GetItem(component, i);
                if (!(data.ExcludeEmptyProp() && value.isEmpty()))
                    data.SetProp(section, name, ItemPropName(*a, i), value);
            }
            break;
        }
    }
}

void TKvMultiLang::ClearData()
{
    // Only the current pack's section of this form is cleared.
    if (FLanguageData)
        FLanguageData->ClearForm(FormSection());
}

bool TKvMultiLang::GetProp(const QString& form, const QString& comp, const QString& prop, QString& value)
{
    // Without a store the lookup fails and value is left as it was.
    return FLanguageData && FLanguageData->GetProp(form, comp, prop, value);
}

QString TKvMultiLang::Language()
{
    return FLanguageData ? FLanguageData->CurrentLanguage() : QString();
}

void TKvMultiLang::GetSectionStrings(const QString& section, TNameValueList& list)
{
    if (FLanguageData)
        FLanguageData->GetSectionStrings(section, list);
}
