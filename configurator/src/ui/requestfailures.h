#pragma once

#include <QStringList>

class QWidget;

namespace core {
class ZunderExternalApi;
}

// What one action of a page did not do, gathered while the action goes on and told in one
// box at its end: each thing not done, why (each cause once), and the button that tries
// again, unless every cause is a refusal of the fiscal core, which pressing it again would
// only repeat.
class RequestFailures
{
public:
    bool isEmpty() const { return m_what.isEmpty(); }
    // Not done because the last request of api failed.
    void add(const QString &what, const core::ZunderExternalApi &api);
    // Not done for a reason that what says itself.
    void add(const QString &what);
    // A critical box titled title, when anything was not done.
    void report(QWidget *parent, const QString &title, const QString &button) const;

private:
    QStringList m_what;
    QStringList m_causes;
    bool m_againHelps = false;
};
