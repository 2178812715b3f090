#pragma once
// Text tests for the tools' Detect functions that read a pasted text in
// place: Paste and Detect hands every tool the whole clipboard, which may be
// 50 MB, so no test lowers, trims or splits a copy of it.
#include <QLatin1String>
#include <QString>
#include <QStringView>
#include <initializer_list>

namespace DetectText {

// text.toLower() of the first `units` UTF-16 units. Lowering goes code point
// by code point and never makes a text shorter, so for a word of at most
// `units` units, LoweredStart(t).startsWith(word) equals
// t.toLower().startsWith(word).
QString LoweredStart(QStringView text, qsizetype units = 32);

// Which of `needles` text.toLower() contains: bit k for needles[k]. Reads
// the text in place and stops as soon as a needle of `enough` is found.
// The needles are lower-case ASCII (at most 32), all begin with one
// character that is not a letter, hold no "k" and do not end in "i": the
// only ASCII letters lowering makes from other characters are "k" (from
// U+212A) and "i" followed by U+0307 (from U+0130), so for such needles
// matching ASCII letters of either case is exact.
quint32 FindLowered(QStringView text, std::initializer_list<QLatin1String> needles, quint32 enough = ~quint32(0));

} // namespace DetectText
