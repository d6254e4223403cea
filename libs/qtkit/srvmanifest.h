#pragma once

#include "qtkit/exeinstance.h"

#include <QList>
#include <QString>

namespace qtkit {

// The services manager's queue file: a JSON object whose array "services" holds one object
// per program the manager runs, each with its "name". A queue file that exists is read as
// it stands; a missing one is first written from the template (a file or a resource), as
// the template gives it. Failures are logged and leave the manifest invalid.
class SrvManifest
{
public:
    // workDir and runPath are the installation's folders. A queue is written byte for byte
    // as its template holds it, so they add nothing to it.
    SrvManifest(const QString &templatePath, const QString &filePath, const QString &workDir,
                const QString &runPath);

    // The queue file was read and holds a list of services.
    bool isValid() const { return m_valid; }
    QList<ExeInstance> instances() const { return m_instances; }

    // Writes the queue file from the template, over the file that is there: the old queue
    // stays in place until the new one is complete. False, with a log line and the old
    // queue untouched, when the template is no queue or the file cannot be written.
    static bool replace(const QString &templatePath, const QString &filePath);

private:
    bool read(const QString &filePath);

    bool m_valid = false;
    QList<ExeInstance> m_instances;
};

} // namespace qtkit
