#pragma once

#include "protocol/frstatecommandanswer.h"

#include <QObject>

class FrCfgRoot;

// The register's state of a working session, as the main window keeps it for the pages
// to come.
class SessionManager : public QObject
{
    Q_OBJECT
public:
    explicit SessionManager(FrCfgRoot *root);

private:
    FrStateCommandAnswer m_state;
};
