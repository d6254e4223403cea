/*
 * Turns the cash page's form fields into blocks of fiscal tags. A public block method decides
 * which tags belong in the block, usually by checking which optional fields are filled, and calls
 * one private rekv method per tag. Those encode the field values, put nested tags inside their
 * parent where the tag is composite, and wrap the result with topLevel. Nothing is cached or sent
 * here, so calling a block method again picks up whatever the form shows by then. The size check
 * is separate: the block methods do not call overlongTag, and the caller has to.
 */
#include "widgets/cash/cashrekvbuilder.h"
#include "ui_cashmodewidget.h"

#include "protocol/byteorder.h"
#include "settings/agentdata.h"
#include "settings/providerdata.h"
#include "widgets/cash/agentkinds.h"
#include "widgets/cash/providercatalogue.h"

#include "taxpapers/propertytag.h"

#include <QDateTime>
#include <QTextEncoder>

#include <algorithm>

namespace {

using fiscal::tagNumber;
using Tag = fiscal::PropertyTag;

constexpr int LittleEndian = 0;
// 00 01 00, the tag and the value length come before the value.
constexpr int BlockHeaderSize = 7;

constexpr quint8 AgentCommission = 11;

// The tag number is kept beside the finished bytes, so overlongTag can report it without parsing
// the block.
FrTlv topLevel(Tag tag, const QByteArray &value)
{
    return FrTlv(tagNumber(tag), FrTlv::build(tagNumber(tag), value, false));
}

// Returns bare bytes rather than an FrTlv, because nested tags are concatenated into their
// parent's value and are not commands of their own.
QByteArray nested(Tag tag, const QByteArray &value)
{
    return FrTlv::build(tagNumber(tag), value, true);
}

// An empty combo box gives an invalid QVariant, which toInt turns into 0, so the result is still
// one byte long. Values above 255 would keep only their low byte.
QByteArray byteValue(const QVariant &value)
{
    return QByteArray(1, char(quint8(value.toInt())));
}

} // namespace

// Holds a reference to the form and a bare pointer to the encoder, so both must outlive the
// builder.
CashRekvBuilder::CashRekvBuilder(const Ui::CashModeWidget &ui, QTextEncoder *encoder)
    : m_ui(ui)
    , m_encoder(encoder)
{ }

RekvBlock CashRekvBuilder::mainRekvs() const
{
    RekvBlock block;
    const QVariant taxSystem = m_ui.cbFiscalSystem->currentData();
    block.tags << rekv1055(taxSystem.toInt());
    // Without a tax system chosen the register gets 0 and the next start shows none.
    block.remembered.insert(tagNumber(Tag::TaxSystem), taxSystem.toString());
    if (!m_ui.lePhoneOrEmail->text().isEmpty()) {
        block.tags << rekv1008();
        block.remembered.insert(tagNumber(Tag::CustomerContact), m_ui.lePhoneOrEmail->text());
    }
    if (!m_ui.leAddBsoRekv->text().isEmpty()) {
        block.tags << rekv1192();
        block.remembered.insert(tagNumber(Tag::ExtraCheckProperty), m_ui.leAddBsoRekv->text());
    }
    // Name and value only make sense as a pair; with just one of them filled, neither is sent nor
    // remembered.
    if (!m_ui.leAddRekvName->text().isEmpty() && !m_ui.leAddRekvValue->text().isEmpty()) {
        block.tags << rekv1084();
        block.remembered.insert(tagNumber(Tag::ExtraPropertyName), m_ui.leAddRekvName->text());
        block.remembered.insert(tagNumber(Tag::ExtraPropertyValue), m_ui.leAddRekvValue->text());
    }
    return block;
}

RekvBlock CashRekvBuilder::positionRekvs(quint8 agentKind, const AgentData &agent,
                                         const ProviderData &provider) const
{
    RekvBlock block;
    block.tags << rekv1214() << rekv1212();
    // Agent kind 0 means the position has no agent, and then all agent and supplier tags are left
    // out together.
    if (agentKind != 0)
        block.tags << rekv1222(agentKind) << rekv1223(agentKind, agent) << rekv1224() << rekv1226();
    if (!m_ui.lePositionEdinica->text().isEmpty()) {
        block.tags << rekv1197();
        block.remembered.insert(tagNumber(Tag::Unit), m_ui.lePositionEdinica->text());
    }
    // Payment details also depend on the agent kind, so details still held from an earlier choice
    // are not sent for a position without an agent.
    if (agentKind != 0 && !provider.payDetails().isEmpty())
        block.tags << rekv3005(provider);
    if (!m_ui.lePositionAdditionRekv->text().isEmpty())
        block.tags << rekv1191();
    return block;
}

RekvBlock CashRekvBuilder::correctionRekvs() const
{
    RekvBlock block;
    const QVariant taxSystem = m_ui.cbCorrectionCheckFiscalSystem->currentData();
    block.tags << rekv1055(taxSystem.toInt()) << rekv1173();
    // Uses the same key as the tax system in mainRekvs, though it comes from a different combo
    // box.
    block.remembered.insert(tagNumber(Tag::TaxSystem), taxSystem.toString());
    // The basis needs both its name and its document number. The date is not tested, since a date
    // editor holds some date even when the user has not touched it.
    if (!m_ui.leCorrectionReasonName->text().isEmpty()
        && !m_ui.leCorrectionReasonDocNumber->text().isEmpty())
        block.tags << rekv1174();
    return block;
}

// Static because nothing comes from the form: the block is the single item subject value 11, with
// nothing to remember.
RekvBlock CashRekvBuilder::commissionRekvs()
{
    RekvBlock block;
    block.tags << topLevel(Tag::ItemSubject, QByteArray(1, char(AgentCommission)));
    return block;
}

quint16 CashRekvBuilder::overlongTag(const RekvBlock &block)
{
    for (const FrTlv &tag : block.tags) {
        // FrTlv holds the whole block, so the 7 header bytes are taken off first: a 262-byte block
        // carries 255 bytes and fits, 263 bytes does not. For composite tags the nested tags' own
        // headers count towards the limit.
        if (tag.value().size() - BlockHeaderSize > MaxValueSize)
            return tag.tag();
    }
    return 0;
}

QByteArray CashRekvBuilder::text(const QString &value) const
{
    return m_encoder->fromUnicode(value);
}

FrTlv CashRekvBuilder::rekv1055(int taxSystem) const
{
    return topLevel(Tag::TaxSystem, QByteArray(1, char(quint8(taxSystem))));
}

FrTlv CashRekvBuilder::rekv1008() const
{
    return topLevel(Tag::CustomerContact, text(m_ui.lePhoneOrEmail->text()));
}

FrTlv CashRekvBuilder::rekv1192() const
{
    return topLevel(Tag::ExtraCheckProperty, text(m_ui.leAddBsoRekv->text()));
}

FrTlv CashRekvBuilder::rekv1084() const
{
    return topLevel(Tag::ExtraUserProperty,
                    nested(Tag::ExtraPropertyName, text(m_ui.leAddRekvName->text()))
                            + nested(Tag::ExtraPropertyValue, text(m_ui.leAddRekvValue->text())));
}

FrTlv CashRekvBuilder::rekv1214() const
{
    return topLevel(Tag::PaymentMethod, byteValue(m_ui.cbSposobRascheta->currentData()));
}

FrTlv CashRekvBuilder::rekv1212() const
{
    return topLevel(Tag::ItemSubject, byteValue(m_ui.cbPredmetRascheta->currentData()));
}

FrTlv CashRekvBuilder::rekv1222(quint8 agentKind) const
{
    return topLevel(Tag::ItemAgentFlags, QByteArray(1, char(agentKind)));
}

FrTlv CashRekvBuilder::rekv1223(quint8 agentKind, const AgentData &agent) const
{
    QByteArray value = nested(Tag::AgentPhone, text(agent.payAgentPhone()));
    // The agent kind is tested as a bit mask and the two tests are independent, so a kind found in
    // both groups gets the operator fields and the receiver phone. A kind in neither sends the
    // agent phone alone.
    if (agentKind & AgentKinds::BankPaymentAgents) {
        value += nested(Tag::OperatorName, text(agent.payOperatorName()));
        value += nested(Tag::OperatorPhone, text(agent.payOperatorPhone()));
        value += nested(Tag::OperatorAddress, text(agent.payOperatorAddress()));
        value += nested(Tag::OperatorInn, text(agent.payOperatorInn()));
        value += nested(Tag::AgentOperation, text(agent.payAgentOperation()));
    }
    if (agentKind & AgentKinds::PaymentAgents)
        value += nested(Tag::PaymentOperatorPhone, text(agent.payReceiverPhone()));
    return topLevel(Tag::AgentData, value);
}

FrTlv CashRekvBuilder::rekv1224() const
{
    return topLevel(Tag::SupplierData,
                    nested(Tag::SupplierName, text(m_ui.cbPosProviderName->currentText()))
                            + nested(Tag::SupplierPhone, text(m_ui.lePosProviderPhone->text())));
}

FrTlv CashRekvBuilder::rekv1226() const
{
    return topLevel(Tag::SupplierInn, text(m_ui.lePosProviderInn->text()));
}

FrTlv CashRekvBuilder::rekv1197() const
{
    return topLevel(Tag::Unit, text(m_ui.lePositionEdinica->text()));
}

// Each detail on a line of its own: the caption the receipt shows for it, a tab, the value.
// Details the catalogue no longer knows are left out.
FrTlv CashRekvBuilder::rekv3005(const ProviderData &provider) const
{
    const QList<ProviderParameter> parameters = findProvider(provider.providerId()).parameters();
    QStringList lines;
    // QMap iterates in key order, so the receipt lines are sorted by detail name, not by their
    // order in the catalogue.
    const QMap<QString, QString> details = provider.payDetails();
    for (auto it = details.cbegin(); it != details.cend(); ++it) {
        const auto parameter
                = std::find_if(parameters.cbegin(), parameters.cend(),
                               [&](const ProviderParameter &p) { return p.name() == it.key(); });
        if (parameter != parameters.cend())
            lines << QStringLiteral("%1\t%2").arg(parameter->checkLabel(), it.value());
    }
    return topLevel(Tag::SupplierPaymentDetails, text(lines.join(QLatin1Char('\n'))));
}

FrTlv CashRekvBuilder::rekv1191() const
{
    return topLevel(Tag::ExtraItemProperty, text(m_ui.lePositionAdditionRekv->text()));
}

FrTlv CashRekvBuilder::rekv1173() const
{
    return topLevel(Tag::CorrectionType, byteValue(m_ui.cbCorrectionType->currentData()));
}

FrTlv CashRekvBuilder::rekv1174() const
{
    // Midnight is taken in UTC so that the local time zone cannot move the timestamp to a
    // neighbouring day: 2 January 1970 gives 86400 everywhere.
    const QDateTime midnight(m_ui.dtCorrectionReason->date(), QTime(0, 0), Qt::UTC);
    return topLevel(
            Tag::CorrectionBasis,
            nested(Tag::CorrectionBasisName, text(m_ui.leCorrectionReasonName->text()))
                    + nested(Tag::CorrectionBasisDate,
                             uint32ToBytes(quint32(midnight.toSecsSinceEpoch()), LittleEndian))
                    + nested(Tag::CorrectionBasisNumber,
                             text(m_ui.leCorrectionReasonDocNumber->text())));
}
