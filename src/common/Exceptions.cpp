/*
 * Turns a standard exception into a class name and a message, asking the program's own exceptions
 * for theirs and mapping some library types to fixed names.
 */
#include "common/Exceptions.h"
#include <new>
#include <stdexcept>

namespace Gearloft {

QString ExceptionClassName(const std::exception& e)
{
    if (auto g = dynamic_cast<const Exception*>(&e))
        return g->ClassName();
    // Derived types match these casts too; whatever matches none ends as RuntimeException.
    if (dynamic_cast<const std::out_of_range*>(&e))
        return QStringLiteral("OutOfBoundsException");
    if (dynamic_cast<const std::invalid_argument*>(&e))
        return QStringLiteral("InvalidArgumentException");
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return QStringLiteral("OutOfMemoryException");
    return QStringLiteral("RuntimeException");
}

QString ExceptionMessage(const std::exception& e)
{
    if (auto g = dynamic_cast<const Exception*>(&e))
        return g->Message();
    return QString::fromUtf8(e.what());
}

} // namespace Gearloft
