/*
 * Builds a lookup of "[AppRes]" names over the built-in English pack; the lambda captures the
 * shared pointer, which keeps the loaded pack alive for as long as any copy of the function
 * exists.
 */
#include "search/uPageTexts.h"

#include <memory>

#include "framework/KvEnglishPack.h"
#include "framework/KvMultiLangLan.h"

TAppStringFunc BuiltInAppStrings()
{
    auto pack = std::make_shared<TKvMultiLangLan>();
    pack->LoadFromBytes(BuiltInEnglishPack());
    return [pack](const QString& name) {
        QString value;
        // value starts empty, so a name GetProp does not fill comes back as an empty string.
        pack->GetProp(QStringLiteral("AppRes"), QString(), name, value);
        return value;
    };
}
