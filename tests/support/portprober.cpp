#include "support/portprober.h"

#include "support/portcheck.h"

#include <QHostAddress>

#include <array>
#include <poll.h>
#include <time.h>
#include <unistd.h>

namespace {

using Places = std::array<PortCheck::Place, 6>;

// Each address alone, and shared as sockets of one account share a port: the installation
// shares its own among the sockets of root, which another account cannot join. Run as the
// installation's own account, the prober tries alone only.
Places placesOf(quint16 port, bool foreign)
{
    Places places;
    size_t next = 0;
    for (const bool shared : {false, foreign}) {
        for (const QHostAddress::SpecialAddress address :
             {QHostAddress::LocalHost, QHostAddress::LocalHostIPv6, QHostAddress::Any})
            places[next++] = PortCheck::place(QHostAddress(address), port, shared);
    }
    return places;
}

void probe(const Places &places, int hold, int told)
{
    PortProber::Outcome outcome;
    outcome.attempts = 0;
    pollfd stopped = {hold, POLLIN, 0};
    const timespec pause = {0, 1000000};
    while (::poll(&stopped, 1, 0) == 0) {
        for (const PortCheck::Place &place : places)
            outcome.taken += PortCheck::canListen(place) ? 1 : 0;
        ++outcome.attempts;
        ::nanosleep(&pause, nullptr);
    }
    if (::write(told, &outcome, sizeof outcome) != sizeof outcome)
        ::_exit(3);
}

} // namespace

PortProber::PortProber(quint16 port)
    : m_process(::geteuid() == 0 ? "nobody" : nullptr,
                [places = placesOf(port, ::geteuid() == 0)](int hold, int told) {
                    probe(places, hold, told);
                })
{ }

PortProber::Outcome PortProber::stop()
{
    if (m_stopped)
        return m_outcome;
    m_stopped = true;
    m_process.finish();
    if (!m_process.read(&m_outcome, sizeof m_outcome))
        m_outcome = Outcome();
    m_process.stop();
    return m_outcome;
}
