/*
 * A plain value that a provider holds as its own copy, so changing a group taken from one provider
 * leaves that provider as it was until the group is set again.
 */
#pragma once

#include <QString>
#include <QtGlobal>

// The group a payment provider belongs to in the catalogue (mobile operators, loans, ...).
class ProviderGroup
{
public:
    qint64 id() const { return m_id; }
    void setId(qint64 id) { m_id = id; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    qint64 extraId() const { return m_extraId; }
    void setExtraId(qint64 id) { m_extraId = id; }
    QString extraName() const { return m_extraName; }
    void setExtraName(const QString &name) { m_extraName = name; }

    bool operator==(const ProviderGroup &other) const
    {
        return m_id == other.m_id && m_name == other.m_name && m_extraId == other.m_extraId
               && m_extraName == other.m_extraName;
    }
    bool operator!=(const ProviderGroup &other) const { return !(*this == other); }

private:
    // A provider whose catalogue entry lacks the group's id or name keeps this 0, which no check
    // for a particular group matches.
    qint64 m_id = 0;
    QString m_name;
    qint64 m_extraId = 0;
    QString m_extraName;
};
