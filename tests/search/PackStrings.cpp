/*
 * Builds a string lookup over two packs kept alive by the returned lambda: the named pack from the
 * program's lang folder is tried first, then the built-in English pack. For an empty language the
 * first pack stays empty, so every name falls through to English.
 */
#include "PackStrings.h"

#include <memory>
#include <utility>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "framework/KvEnglishPack.h"
#include "framework/KvMultiLangLan.h"

TAppStringFunc PackStrings(const QString& language)
{
    auto packs = std::make_shared<std::pair<TKvMultiLangLan, TKvMultiLangLan>>();
    packs->second.LoadFromBytes(BuiltInEnglishPack());
    if (!language.isEmpty()) {
        const QString file = TestSupport::ProgramDir() + QStringLiteral("/lang/") + language + QStringLiteral(".lan");
        EXPECT_TRUE(packs->first.LoadFromFile(file)) << file.toStdString();
    }
    return [packs](const QString& name) {
        QString value;
        if (!packs->first.GetProp(QStringLiteral("AppRes"), QString(), name, value))
            packs->second.GetProp(QStringLiteral("AppRes"), QString(), name, value);
        return value;
    };
}
