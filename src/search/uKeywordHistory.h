#pragma once

#include <QString>
#include <QStringList>

// The search box's history of keywords in the settings store: "keywordCount" valid entries
// "keyword0" ... "keyword9", a higher number being a newer entry.

constexpr int KKeywordHistorySize = 10;

// "keywordCount" within 0..10: a damaged or hand-edited value can neither make the start
// loop for ever nor make a negative entry number.
int KeywordHistoryCount();
// The entries, newest first.
QStringList LoadKeywordHistory();
// Records a keyword: an empty one or one already there (letter case counts) changes
// nothing; with ten entries the oldest is dropped.
void SaveKeywordToHistory(const QString& keyword);
// Forgets every entry (the entries stay in the store and are overwritten later).
void ClearKeywordHistory();
