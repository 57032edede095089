#pragma once

#include <gtest/gtest.h>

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
