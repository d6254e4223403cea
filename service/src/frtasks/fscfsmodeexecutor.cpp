/*
 * Adds a second dispatch behind the common one and keeps tag fragments between commands. Fragments
 * travel from writeProperty into a buffer shared by the process, and readProperty takes them out
 * again by tag and fragment number. The buffer outlives the executor, so a later command finds
 * what an earlier one left, until canExitMode empties it. Handlers hold its mutex only around the
 * buffer call and build their answers after releasing it.
 */
#include "frtasks/fscfsmodeexecutor.h"

#include "frtasks/fscpropertybuffer.h"

#include "qtkit/loggermanager.h"
#include "taxpapers/fiscaldocpropertyfragment.h"
#include "vornframe/frprotocol.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>

namespace {

// The largest fragment that 0xE9 answers with.
constexpr int MAX_OUTPUT_FRAGMENT = 1024;

// The same codes as the cases in execModeCmd. isModeCmd consults this set first, so a new case
// without an entry here is refused before the switch is reached.
const QSet<quint8> &modeCommands()
{
    static const QSet<quint8> codes = {FrCommand::FiscalTagFragment,
                                       FrCommand::ReadFiscalTag,
                                       FrCommand::Activation,
                                       FrCommand::DocumentByNumber,
                                       FrCommand::DocumentByNumberInTags,
                                       FrCommand::CloseArchive,
                                       FrCommand::ReadFiscalStorage,
                                       FrCommand::RegistrationReport,
                                       FrCommand::BuildRegistrationReport};
    return codes;
}

struct FsModeValues
{
    QMutex mutex;
    FscPropertyBuffer properties;
};

FsModeValues &values()
{
    static FsModeValues instance;
    return instance;
}

} // namespace

// The question itself has the side effect: asking empties the buffer even if the caller then stays
// in the mode, so ask only when the mode is really being left.
bool FscFsModeExecutor::canExitMode()
{
    FsModeValues &v = values();
    QMutexLocker locker(&v.mutex);
    v.properties.clean();
    return true;
}

bool FscFsModeExecutor::isModeCmd(quint8 code) const
{
    return isCommonCmd(code) || modeCommands().contains(code);
}

bool FscFsModeExecutor::execModeCmd(core::FrCmd &cmd)
{
    // For a code that is not common, this call has already marked the command ready with
    // NotInThisMode. The handlers below overwrite that answer, and one that returns false without
    // answering leaves it standing.
    if (execCommonCmd(cmd))
        return true;
    switch (cmd.code()) {
    case FrCommand::ReadFiscalStorage:
    case FrCommand::CloseArchive:
    case FrCommand::RegistrationReport:
    case FrCommand::DocumentByNumber:
    case FrCommand::DocumentByNumberInTags:
    case FrCommand::BuildRegistrationReport:
        return answer(cmd, 0);
    case FrCommand::Activation:
        return activate(cmd);
    case FrCommand::FiscalTagFragment:
        return writeProperty(cmd);
    case FrCommand::ReadFiscalTag:
        return readProperty(cmd);
    default:
        // A common command that failed also ends here, with the result its own handler gave it.
        return false;
    }
}

bool FscFsModeExecutor::activate(core::FrCmd &cmd)
{
    qWarning() << logvariant(cmd.data());
    return answer(cmd, 0);
}

bool FscFsModeExecutor::writeProperty(core::FrCmd &cmd)
{
    qWarning() << logvariant(cmd.data());
    const fiscal::FiscalDocPropertyFragment fragment(cmd.data());
    // An unreadable fragment keeps the refusal of the common dispatch.
    if (!fragment.isValid())
        return false;
    FsModeValues &v = values();
    QMutexLocker locker(&v.mutex);
    const FscPropertyBuffer::AddResult added = v.properties.addInputFragment(fragment);
    locker.unlock();
    // Refused and unreadable fragments look alike to the client, both NotInThisMode; only a full
    // buffer has a code of its own.
    switch (added) {
    case FscPropertyBuffer::AddResult::Added:
        return answer(cmd, 0);
    case FscPropertyBuffer::AddResult::Refused:
        return answer(cmd, FrResult::NotInThisMode);
    case FscPropertyBuffer::AddResult::Overflow:
        return answer(cmd, FrResult::TagBufferFull);
    }
    return false;
}

bool FscFsModeExecutor::readProperty(core::FrCmd &cmd)
{
    const QVariantMap data = cmd.data();
    const quint16 tag = quint16(data.value(QStringLiteral("tag")).toUInt());
    // Cut to one byte, so 256 asks for fragment 0; the tag above is cut to 16 bits in the same
    // way.
    const quint8 number = quint8(data.value(QStringLiteral("num")).toUInt());
    fiscal::FiscalDocPropertyFragment fragment;
    FsModeValues &v = values();
    QMutexLocker locker(&v.mutex);
    // The fragment is a local object filled under the lock, so the answer can be built after the
    // unlock.
    const bool found = v.properties.getOutputFragment(tag, number, MAX_OUTPUT_FRAGMENT, fragment);
    locker.unlock();
    if (!found) {
        // Nothing to read is an answer, not a failure of the command.
        answer(cmd, FrResult::NoData);
        // The value of answer is dropped because it is false for any result but 0. The task thus
        // ends as done while the client receives NoData.
        return true;
    }
    return answer(cmd, 0,
                  {{QStringLiteral("cnt"), int(fragment.count())},
                   {QStringLiteral("data"), fragment.data()}});
}
