#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QString>

class QWidget;
class TKvMultiLangData;

// A form whose texts the built-in English pack holds, one section per form class. The
// program keeps its list (ui/main/uLanguageForms.h); the harvest builds each form
// (offscreen, with the data folders pointed elsewhere) and reads its texts.
struct TKvLanguageForm
{
    QString ClassName; // the section: the form's class name, "TfrmMain"
    std::function<std::unique_ptr<QWidget>()> Create;
};

// Builds every form and harvests it into data's current pack, with the exclusion rules of
// the main form's store (the default list, the three flags off). False, naming the form in
// error, when a form's class is not the one listed.
bool HarvestLanguageForms(const std::vector<TKvLanguageForm>& forms, TKvMultiLangData& data, QString& error);

// Replaces the form sections of the pack file by a fresh harvest and saves it in canonical
// order; [SkinRes], [LibRes] and [AppRes] are kept as written.
bool RegenerateEnglishPack(const std::vector<TKvLanguageForm>& forms, const QString& fileName, QString& error);
