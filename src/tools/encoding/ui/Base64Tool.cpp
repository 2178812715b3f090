/*
 * Registers the Base64 tool with its names and search words, creates its view and scores how much
 * a text looks like Base64.
 */
#include "tools/encoding/ui/Base64Tool.h"
#include "tools/encoding/ui/Base64UI.h"

Base64Tool::Base64Tool()
    : ToolBase(QStringLiteral("Base64"),
               QStringLiteral("Encoding"),
               QStringLiteral("Encode text to Base64 or decode Base64 back to text"),
               QStringLiteral("base64 encode decode url-safe"),
               QStringLiteral("64"))
{
}

// Scores 30 when the trimmed text has at least 12 characters, a length divisible by 4 and only
// Base64 characters, else 0. "SGVsbG8gd29ybGQ=" has 16 and scores 30; "Hello world!" has 12 but
// fails on the space.
qint64 Base64Tool::Detect(const QString& text)
{
    const QStringView t = QStringView(text).trimmed();
    // Only ASCII passes the alphabet test, so UTF-16 length is the character count.
    if (t.size() < 12 || t.size() % 4 != 0)
        return 0;
    for (const QChar c : t) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')
                        || u == '+' || u == '/' || u == '=';
        if (!ok)
            return 0;
    }
    return 30;
}

ToolView* Base64Tool::CreateView()
{
    return new Base64UI();
}
