#pragma once
// WCAG contrast of one text/background pair: ratio, the five criteria, the
// rating sentence, the status line and the text-colour fix. No widgets.
#include <QColor>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>

namespace ContrastEvaluation {

inline constexpr int kCriteria = 5;
// Minimum ratios in criteria row order.
inline constexpr std::array<double, kCriteria> kMinimums{4.5, 7, 3, 4.5, 3};
QStringList CriteriaNames();

inline const QColor kPassColor{40, 170, 70};
inline const QColor kFailColor{225, 60, 50};

inline const char* const kBadInput = "Enter colors as hex, like #336699.";
inline const char* const kAlreadyPasses = "That text color already passes AA.";

struct Pair {
    bool valid = false; // both texts read as hex colours
    QColor fore;
    QColor back;
    double ratio = 0;
    QString ratioText; // "7.00 : 1"
    std::array<bool, kCriteria> pass{};
    QString rating;
};
Pair Evaluate(QStringView foreText, QStringView backText);

QString RatingFor(double ratio);
QString ResultText(bool pass); // "Pass" / "Fail"

// "Light #595959 on #FFFFFF.   Dark #9F9F9F on #121212." from the four
// field texts, each trimmed but otherwise as typed.
QString StatusText(QStringView lightFore, QStringView lightBack, QStringView darkFore, QStringView darkBack);

struct Fix {
    enum Kind { Unreadable, AlreadyPasses, Changed };
    Kind kind = Unreadable;
    QString text; // the new text colour as "#RRGGBB" when Changed
};
// Moves the text colour toward black (background luminance above 0.18) or
// white in hundredths until the pair reaches 4.5:1.
Fix FixText(QStringView foreText, QStringView backText);

// Where the colour dialog starts for a field: its colour, black when it
// holds none; and the prompt.
QColor DialogStart(QStringView fieldText);
QString DialogPrompt(bool background);

} // namespace ContrastEvaluation
