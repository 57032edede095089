/*
 * Rebuilds the form sections of the English language pack from the forms themselves. Each listed
 * form is created, given a language client bound to one shared store, and its current texts are
 * read into that store. RegenerateEnglishPack wraps this harvest between loading and saving the
 * pack file.
 */
#include "ui/framework/KvLanguageForms.h"

#include <QWidget>

#include "framework/KvDesignTime.h"
#include "framework/KvMultiLang.h"
#include "ui/framework/KvWidgetPropAdapters.h"

bool HarvestLanguageForms(const std::vector<TKvLanguageForm>& forms, TKvMultiLangData& data, QString& error)
{
    RegisterWidgetPropAdapters();
    // Held until the function returns, so every form below is created inside this scope.
    const TKvDesignTimeScope designTime;
    data.SetExcludeProps(TKvMultiLangData::DefaultExcludeProps());
    data.SetExcludeEmptyProp(false);
    data.SetExcludeNumberEndProps(false);
    data.SetExcludeWithAction(false);
    for (const TKvLanguageForm& entry : forms) {
        // Each form lives only for one loop turn; the client created on it is its child and is
        // destroyed with it.
        const std::unique_ptr<QWidget> form = entry.Create();
        auto* client = new TKvMultiLang(form.get());
        // The section the client derives must match the listed class name; a mismatch stops the
        // harvest, leaving the forms harvested so far in data.
        if (client->FormSection() != entry.ClassName) {
            error = QStringLiteral("form %1 is of class %2").arg(entry.ClassName, client->FormSection());
            return false;
        }
        client->SetLanguageData(&data);
        client->UpdateData();
    }
    return true;
}

bool RegenerateEnglishPack(const std::vector<TKvLanguageForm>& forms, const QString& fileName, QString& error)
{
    TKvMultiLangData data;
    // The file is read first so that its non-form sections survive; ClearCurrentAllForm then drops
    // only the form sections that the harvest refills.
    if (!data.CurrentPack().LoadFromFile(fileName)) {
        error = QStringLiteral("cannot read ") + fileName;
        return false;
    }
    data.ClearCurrentAllForm();
    // On a harvest error nothing is written, so the file stays as it was.
    if (!HarvestLanguageForms(forms, data, error))
        return false;
    if (!data.SaveCurrentToFile(fileName)) {
        error = QStringLiteral("cannot write ") + fileName;
        return false;
    }
    return true;
}
