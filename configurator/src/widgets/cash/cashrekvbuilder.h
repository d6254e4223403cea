#pragma once

#include "protocol/frtlv.h"

#include <QList>
#include <QMap>
#include <QString>

class AgentData;
class ProviderData;
class QTextEncoder;

namespace Ui {
class CashModeWidget;
}

// One block of fiscal tags as the cash page sends it, one 0xE8 command per tag (each FrTlv
// holds the whole top-level block of its tag), and the texts of it that the page remembers
// for its next start, by tag.
struct RekvBlock
{
    QList<FrTlv> tags;
    QMap<int, QString> remembered;
};

// Builds the cash page's tag blocks from what its form shows at the moment of the call:
// the check's own tags, those of a position, of a correction check and of the commission
// position. Texts go to the register in CP866.
class CashRekvBuilder
{
public:
    // The register reads a value length of one byte.
    static constexpr int MaxValueSize = 255;

    CashRekvBuilder(const Ui::CashModeWidget &ui, QTextEncoder *encoder);

    RekvBlock mainRekvs() const;
    RekvBlock positionRekvs(quint8 agentKind, const AgentData &agent,
                            const ProviderData &provider) const;
    RekvBlock correctionRekvs() const;
    static RekvBlock commissionRekvs();

    // The first tag of the block whose value the register cannot take in one block; 0 when
    // every one fits.
    static quint16 overlongTag(const RekvBlock &block);

private:
    QByteArray text(const QString &value) const;

    FrTlv rekv1055(int taxSystem) const;
    FrTlv rekv1008() const;
    FrTlv rekv1192() const;
    FrTlv rekv1084() const;
    FrTlv rekv1214() const;
    FrTlv rekv1212() const;
    FrTlv rekv1222(quint8 agentKind) const;
    FrTlv rekv1223(quint8 agentKind, const AgentData &agent) const;
    FrTlv rekv1224() const;
    FrTlv rekv1226() const;
    FrTlv rekv1197() const;
    FrTlv rekv3005(const ProviderData &provider) const;
    FrTlv rekv1191() const;
    FrTlv rekv1173() const;
    FrTlv rekv1174() const;

    const Ui::CashModeWidget &m_ui;
    QTextEncoder *m_encoder;
};
