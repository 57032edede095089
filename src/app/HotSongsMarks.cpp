/*
 * Builds a script that marks, on a loaded page, the song rows whose linked ids the library history
 * holds. The records are reduced to one lookup per id. Each id's mark comes from LibraryMarksOf
 * and its words from LibraryMarkWords. The marks reach the script as a compact JSON array put in
 * place of its single "%1". With no marked id the result is empty, so there is nothing to run.
 */
#include "app/HotSongsMarks.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include "app/LibraryMarks.h"
#include "search/uCenterViewPages.h"

namespace
{
// The marks go in as data ("%1": a JSON array of [id, {kept, text, tip}]); the page's own text
// is only ever read, and the marks are built with textContent, so nothing in a title or an
// identifier can become markup or script. The badge is styled inline to read on any page.
constexpr char16_t KScript[] = uR"JS((function (marks) {
  const known = new Map(marks);
  const paramsOf = href => {
    const params = new Map();
    for (const piece of href.slice(4).split('&')) {
      const eq = piece.indexOf('=');
      if (eq < 0)
        continue;
      try {
        params.set(piece.slice(0, eq).toUpperCase(), decodeURIComponent(piece.slice(eq + 1)));
      } catch (e) {
      }
    }
    return params;
  };
  const links = Array.from(document.querySelectorAll('a[href]'))
    .filter(a => /^xmd:/i.test(a.getAttribute('href')))
    .map(a => ({element: a, params: paramsOf(a.getAttribute('href'))}));
  for (const link of links) {
    const id = link.params.get('ID');
    if (id === undefined || !known.has(id))
      continue;
    const row = link.element.closest('li') || link.element.parentElement;
    if (!row || row.querySelector('[data-varnelo-library]'))
      continue;
    const download = links.find(other => row.contains(other.element) && other.params.get('ID') === id &&
                                         (other.params.get('ACTION') || '').toLowerCase() === 'download');
    const mark = known.get(id);
    const badge = document.createElement('span');
    badge.dataset.varneloLibrary = mark.kept ? 'kept' : 'gone';
    badge.textContent = mark.text;
    badge.title = mark.tip;
    badge.style.cssText = 'display:inline-block;margin:0 .5em;padding:0 .6em;border-radius:.8em;' +
      'font:600 11px/1.7 sans-serif;white-space:nowrap;vertical-align:middle;color:#fff;background:' +
      (mark.kept ? '#2e7d32' : '#6b6b6b');
    (download ? download.element : link.element).after(badge);
  }
})(%1);
)JS";
} // namespace

QString HotSongsMarkScript(const QList<TLibraryRecord>& records, const TAppStringFunc& appString)
{
    // Built once over all records, so each lookup below sees every record of its id, not just the
    // current one.
    const TLibraryMarkFunc markOf = LibraryMarksOf(records);
    QSet<QString> seen;
    QJsonArray marks;
    for (const TLibraryRecord& record : records) {
        // Empty ids are skipped, and each id is asked once even when several records share it.
        if (record.Id.isEmpty() || seen.contains(record.Id))
            continue;
        seen.insert(record.Id);
        const std::optional<TLibraryMark> mark = markOf(record.Id);
        // An id whose records FindInLibrary does not accept gets no mark and no badge.
        if (!mark)
            continue;
        const TLibraryMarkWords words = LibraryMarkWords(*mark, appString);
        // Each entry is [id, {kept, text, tip}], the shape the script's Map reads. "kept" picks
        // the badge's colour and its data attribute value.
        marks.append(QJsonArray{record.Id, QJsonObject{{QStringLiteral("kept"), mark->FileExists},
                                                       {QStringLiteral("text"), words.Text},
                                                       {QStringLiteral("tip"), words.Tip}}});
    }
    // Returning empty lets the caller skip running a script that would find nothing.
    if (marks.isEmpty())
        return QString();
    // The JSON is inserted as one argument of arg, so "%" signs inside titles are not replaced
    // again.
    return QString::fromUtf16(KScript).arg(QString::fromUtf8(QJsonDocument(marks).toJson(QJsonDocument::Compact)));
}
