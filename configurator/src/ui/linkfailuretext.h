#pragma once

#include "protocol/linkfailure.h"

#include <QCoreApplication>

// What the user reads about a link to the register that failed: where it was to go and
// why, in the user's language (the system's own socket and port errors are English).
class LinkFailureText
{
    Q_DECLARE_TR_FUNCTIONS(LinkFailureText)
public:
    // Empty for no failure.
    static QString text(const LinkFailure &failure);
};
