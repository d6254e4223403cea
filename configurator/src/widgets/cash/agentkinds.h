#pragma once

#include <QtGlobal>

// Groups of the agent kind byte (tag 1222), one bit a kind: bank payment agent, bank
// payment subagent, payment agent, payment subagent, attorney, commission agent, agent.
namespace AgentKinds {

// The bank payment agents and subagents: their positions name the transfer operator.
constexpr quint8 BankPaymentAgents = 0x03;
// The payment agents and subagents: the receiving operator's phone goes in their agent
// data (tag 1223).
constexpr quint8 PaymentAgents = 0x0C;
// Every kind but the bank payment agents: the page and the agent data dialog show them
// the receiving operator's phone.
constexpr quint8 AllButBankPaymentAgents = 0x7C;

} // namespace AgentKinds
