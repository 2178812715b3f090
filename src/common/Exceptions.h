#pragma once
// The program's exception hierarchy. Every exception carries a class name
// (shown by the unhandled-exception dialog) and a message.
#include <QString>
#include <QByteArray>
#include <exception>

namespace Gearloft {

class Exception : public std::exception {
public:
    explicit Exception(QString message = {}) : mMessage(std::move(message)), mUtf8(mMessage.toUtf8()) {}
    ~Exception() override = default;
    const QString& Message() const noexcept { return mMessage; }
    virtual QString ClassName() const { return QStringLiteral("RuntimeException"); }
    const char* what() const noexcept override { return mUtf8.constData(); }

private:
    QString mMessage;
    QByteArray mUtf8;
};

#define GEARLOFT_EXCEPTION(Name, Base)                                        \
    class Name : public Base {                                                \
    public:                                                                   \
        explicit Name(QString message = {}) : Base(std::move(message)) {}     \
        QString ClassName() const override { return QStringLiteral(#Name); } \
    };

GEARLOFT_EXCEPTION(RuntimeException, Exception)
GEARLOFT_EXCEPTION(OutOfBoundsException, RuntimeException)
GEARLOFT_EXCEPTION(InvalidArgumentException, RuntimeException)
GEARLOFT_EXCEPTION(NilObjectException, RuntimeException)
GEARLOFT_EXCEPTION(UnsupportedFormatException, RuntimeException)
GEARLOFT_EXCEPTION(IOException, RuntimeException)

// Class name of any exception, for messages: ours name themselves, the
// standard library's get a readable fallback.
QString ExceptionClassName(const std::exception& e);
QString ExceptionMessage(const std::exception& e);

} // namespace Gearloft
