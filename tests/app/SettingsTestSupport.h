#pragma once
// What the settings tests share.
#include <QString>
#include <pwd.h>

// A user as the settings store names it: by name where the system has one,
// else by number, so the tests expect what the machine's accounts give.
inline QString UserNamed(uid_t uid)
{
    const passwd* user = ::getpwuid(uid);
    return user ? QString::fromLocal8Bit(user->pw_name) : QStringLiteral("uid %1").arg(uid);
}
