/*
 * Holds the fields of one state answer and gives them out as raw values and as text. The values
 * are read through getters and have no setters. Built without an answer, an object keeps the
 * initial values given here.
 */
#pragma once

#include <QDateTime>
#include <QString>

// The fiscal-storage state answer: "U", result code, then the state data.
class FnStateAnswer
{
public:
    // Starting value of the result, kept apart from 0 so that an answer not yet read cannot pass
    // for a result of zero.
    static constexpr quint8 NotRead = 0xFF;

    FnStateAnswer() = default;
    explicit FnStateAnswer(const QByteArray &answer);

    quint8 result() const { return m_result; }
    quint8 phase() const { return m_phase; }
    quint8 currentDocument() const { return m_currentDocument; }
    quint8 documentData() const { return m_documentData; }
    quint8 warnings() const { return m_warnings; }
    QDateTime dateTime() const { return m_dateTime; }
    QString fnNumber() const { return m_fnNumber; }
    quint32 lastDocumentNumber() const { return m_lastDocumentNumber; }

    QString phaseText() const;
    QString currentDocumentText() const;
    QString documentDataText() const;
    QString warningsText() const;

private:
    void readState(const QByteArray &state);

    quint8 m_result = NotRead;
    quint8 m_phase = 0;
    quint8 m_currentDocument = 0;
    quint8 m_documentData = 0;
    quint8 m_warnings = 0;
    QDateTime m_dateTime;
    QString m_fnNumber;
    quint32 m_lastDocumentNumber = 0;
};
