/*
 * Builds the list of supported operators from a fixed table of names and INNs. Each row gets a
 * number by its place, and its site is looked up in the client library by the INN written as
 * decimal text.
 */
#include "settings/ofdinfo.h"

#include "zunderclient/ofdsettings.h"

OfdInfo::OfdInfo(quint8 id, const QString &name, quint64 inn, const QString &site,
                 const QString &fnsOrder)
    : m_id(id)
    , m_name(name)
    , m_inn(inn)
    , m_site(site)
    , m_fnsOrder(fnsOrder)
{ }

QList<OfdInfo> supportedOfdList()
{
    struct Operator
    {
        const char16_t *name;
        // Ten-digit numbers such as 7709364346 exceed the 32-bit maximum of 4294967295, hence the
        // 64-bit type.
        quint64 inn;
    };
    // The order of the rows sets the ids, so a row put in the middle renumbers all that follow it.
    static const Operator Operators[] = {
            {u"Акционерное общество Энергетические системы и коммуникации", 7709364346},
            {u"Общество с ограниченной ответственностью Такском", 7704211201},
            {u"Общество с ограниченной ответственностью Эвотор ОФД", 9715260691},
            {u"Общество с ограниченной ответственностью Ярус", 7728699517},
            {u"Общество с ограниченной ответственностью ПЕТЕР-СЕРВИС Спецтехнологии", 7841465198},
            {u"Общество с ограниченной ответственностью Яндекс.ОФД", 7704358518},
            {u"Общество с ограниченной ответственностью Электронный экспресс", 7729633131},
            {u"Закрытое акционерное общество КАЛУГА АСТРАЛ", 4029017981},
            {u"Общества с ограниченной ответственностью Компания Тензор", 7605016030},
            {u"Общества с ограниченной ответственностью КОРУС Консалтинг СНГ", 7801392271},
            {u"Закрытое акционерное общество Производственная фирма СКБ Контур", 6663003127},
            {u"Акционерное общество Тандер", 2310031475},
    };
    QList<OfdInfo> list;
    quint8 id = 0;
    for (const Operator &op : Operators) {
        // The fiscal core's client library knows each operator's site. Nothing shows the
        // tax service's order, so no text of it is kept.
        const QString site = core::OfdSettings::SUPPORTED_OFD.value(QString::number(op.inn)).url();
        // The id is raised before it is used: the first row gets 1 and the twelfth 12.
        list.append(OfdInfo(++id, QString::fromUtf16(op.name), op.inn, site, QString()));
    }
    return list;
}
