#pragma once

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "TestSupport.h"

// Runs script in the page the view shows and returns its value, once the page has answered.
inline QVariant RunScript(QWebEngineView* view, const QString& script)
{
    bool done = false;
    QVariant result;
    view->page()->runJavaScript(script, [&](const QVariant& v) {
        result = v;
        done = true;
    });
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return done; }));
    return result;
}

// Clicks the element the selector finds with the mouse, as a user does.
inline void ClickElement(QWebEngineView* view, const QString& selector)
{
    const QString quoted = QString::fromUtf8(QJsonDocument(QJsonArray{selector}).toJson(QJsonDocument::Compact));
    const QVariantList at = RunScript(view, QStringLiteral("(function () { const e = document.querySelector(%1[0]);"
                                                           " e.scrollIntoView(); const r = e.getBoundingClientRect();"
                                                           " return [r.left + 4, r.top + r.height / 2]; })()")
                                                .arg(quoted))
                                .toList();
    ASSERT_EQ(at.size(), 2) << selector.toStdString();
    QTest::mouseClick(view->focusProxy(), Qt::LeftButton, {}, QPoint(at[0].toInt(), at[1].toInt()));
}
