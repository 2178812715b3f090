/*
 * Judges a text and background colour given as hex, and proposes a text colour that reaches 4.5:1
 * when the pair falls short. Evaluate and FixText each parse their own input and take the ratio
 * from ColorMath, so neither depends on the other having run. Unreadable input is reported in the
 * returned struct, through valid or kind, not by an error.
 */
#include "tools/design/ContrastEvaluation.h"
#include "tools/design/ColorMath.h"

namespace ContrastEvaluation {

QStringList CriteriaNames()
{
    // The order must match kMinimums, since a row's index joins its name, minimum and pass flag.
    return {QStringLiteral("Normal text, AA (4.5:1)"), QStringLiteral("Normal text, AAA (7:1)"),
            QStringLiteral("Large text, AA (3:1)"), QStringLiteral("Large text, AAA (4.5:1)"),
            QStringLiteral("Graphics and UI (3:1)")};
}

Pair Evaluate(QStringView foreText, QStringView backText)
{
    Pair p;
    // On failure fore may already be set while back is not, so valid has to be checked before the
    // other members are used.
    if (!ColorMath::ParseHex(foreText, p.fore) || !ColorMath::ParseHex(backText, p.back))
        return p;
    p.valid = true;
    p.ratio = ColorMath::ContrastRatio(p.fore, p.back);
    p.ratioText = ColorMath::Fixed2(p.ratio) + QStringLiteral(" : 1");
    // The unrounded ratio is compared, so 4.496 shows as "4.50 : 1" and still fails AA.
    for (int i = 0; i < kCriteria; ++i)
        p.pass[i] = p.ratio >= kMinimums[i];
    p.rating = RatingFor(p.ratio);
    return p;
}

QString RatingFor(double ratio)
{
    // Tested from the highest limit down, since a ratio of 8 also meets the lower ones.
    if (ratio >= 7)
        return QStringLiteral("Excellent. Passes every level.");
    if (ratio >= 4.5)
        return QStringLiteral("Good. Passes AA for all text.");
    if (ratio >= 3)
        return QStringLiteral("Only suitable for large text and graphics.");
    return QStringLiteral("Too low for text.");
}

QString ResultText(bool pass)
{
    return pass ? QStringLiteral("Pass") : QStringLiteral("Fail");
}

QString StatusText(QStringView lightFore, QStringView lightBack, QStringView darkFore, QStringView darkBack)
{
    QString s = QStringLiteral("Light ");
    s.append(lightFore.trimmed()).append(u" on ").append(lightBack.trimmed());
    s.append(u".   Dark ").append(darkFore.trimmed()).append(u" on ").append(darkBack.trimmed()).append(u'.');
    return s;
}

Fix FixText(QStringView foreText, QStringView backText)
{
    Fix fix;
    QColor fore, back;
    if (!ColorMath::ParseHex(foreText, fore) || !ColorMath::ParseHex(backText, back))
        return fix;
    if (ColorMath::ContrastRatio(fore, back) >= 4.5) {
        fix.kind = Fix::AlreadyPasses;
        return fix;
    }
    // This target can always reach 4.5: above 0.18 black gives at least 0.23 / 0.05 = 4.6, and
    // otherwise white gives at least 1.05 / 0.23, about 4.57. Moving the split far could break
    // that.
    const QColor target = ColorMath::Luminance(back) > 0.18 ? QColor(0, 0, 0) : QColor(255, 255, 255);
    fix.kind = Fix::Changed;
    fix.text = ColorMath::HexOf(target);
    for (int i = 1; i <= 100; ++i) {
        // Stops at the first step that passes, keeping the change small. The rounded-off candidate
        // itself is tested, so the written hex is what passed. #999999 on white stops at step 23
        // with #757575.
        const QColor candidate = ColorMath::Blend(fore, target, i / 100.0);
        if (ColorMath::ContrastRatio(candidate, back) >= 4.5) {
            fix.text = ColorMath::HexOf(candidate);
            break;
        }
    }
    return fix;
}

QColor DialogStart(QStringView fieldText)
{
    QColor c(0, 0, 0);
    // The result can be ignored because ParseHex leaves c black when it fails.
    ColorMath::ParseHex(fieldText, c);
    return c;
}

QString DialogPrompt(bool background)
{
    return background ? QStringLiteral("Choose the background color:") : QStringLiteral("Choose the text color:");
}

} // namespace ContrastEvaluation
