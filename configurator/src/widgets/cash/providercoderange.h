#pragma once

#include <QString>
#include <QtGlobal>

// A range of positions in a payment barcode and the texts it may hold there.
class ProviderCodeRange
{
public:
    qint64 id() const { return m_id; }
    void setId(qint64 id) { m_id = id; }
    int startPos() const { return m_startPos; }
    void setStartPos(int pos) { m_startPos = pos; }
    int finishPos() const { return m_finishPos; }
    void setFinishPos(int pos) { m_finishPos = pos; }
    QString lowText() const { return m_lowText; }
    void setLowText(const QString &text) { m_lowText = text; }
    QString highText() const { return m_highText; }
    void setHighText(const QString &text) { m_highText = text; }

    // A positive id, 0 <= startPos <= finishPos, and highText not below lowText.
    bool isValid() const;
    // Positions covered, both ends included.
    int length() const { return m_finishPos - m_startPos + 1; }

    bool operator==(const ProviderCodeRange &other) const;
    bool operator!=(const ProviderCodeRange &other) const { return !(*this == other); }

private:
    qint64 m_id = -1;
    int m_startPos = -1;
    int m_finishPos = -1;
    QString m_lowText;
    QString m_highText;
};
