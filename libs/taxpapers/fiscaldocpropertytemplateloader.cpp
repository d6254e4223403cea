/*
 * Holds the table of known tags and creates properties from it. The table is built on first use
 * and then only read; a lookup by tag number gives a template, whose value type picks the property
 * class. The static readers build on that: they create an empty property for the tag, let it read
 * a value, a map or wire bytes, and return null if the tag is unknown or the input is refused. A
 * composite calls back into fromMap, fromTlv and splitBlocks for its nested tags, so reading
 * recurses through this code.
 */
#include "taxpapers/fiscaldocpropertytemplateloader.h"

#include "taxpapers/fiscaldocpropertybool.h"
#include "taxpapers/fiscaldocpropertybytes.h"
#include "taxpapers/fiscaldocpropertycomposite.h"
#include "taxpapers/fiscaldocpropertydatetime.h"
#include "taxpapers/fiscaldocpropertymoney.h"
#include "taxpapers/fiscaldocpropertyquantity.h"
#include "taxpapers/fiscaldocpropertystring.h"
#include "taxpapers/fiscaldocpropertytemplate.h"
#include "taxpapers/fiscaldocpropertyuint.h"
#include "taxpapers/mapreader.h"

#include <QHash>
#include <QtEndian>

namespace fiscal {

namespace {

typedef FiscalDocPropertyTemplate T;
typedef PropertyTag Tag;

// Table of templates by tag number. The constructor fills it completely, and the one instance is
// const, so templates can be shared by the properties made from them.
class Catalogue
{
public:
    Catalogue();

    // An unknown tag yields a null pointer, which callers must test before use.
    PFiscalDocPropertyTemplate find(Tag tag) const { return m_templates.value(tagNumber(tag)); }

private:
    // Registers a template and returns it by reference, so that the constructor can still set
    // printForm, valueNames, bitNames or children. The reference stays good while the list grows,
    // because the list holds pointers and not the templates themselves.
    T &add(Tag tag, T::ValueType type, int size, const QString &name, const QString &label)
    {
        T *t = new T;
        t->tag = tag;
        t->type = type;
        t->size = size;
        t->name = name;
        t->label = label;
        m_building << t;
        return *t;
    }
    T &text(Tag tag, int size, const QString &name, const QString &label)
    {
        return add(tag, T::StringValue, size, name, label);
    }
    // A flag has no separate short name: its full name serves as the label too.
    T &flag(Tag tag, const QString &name) { return add(tag, T::BoolValue, 1, name, name); }
    // For codes and bit masks that fit in one byte. The caller attaches valueNames for a code or
    // bitNames for a mask; the helper cannot tell which is meant.
    T &byte(Tag tag, const QString &name, const QString &label)
    {
        return add(tag, T::UIntValue, 1, name, label);
    }
    // Six bytes hold up to 281474976710655 kopecks. FiscalDocPropertyMoney takes its upper limit
    // from this size, so changing it changes which sums are accepted.
    T &money(Tag tag, const QString &name, const QString &label)
    {
        return add(tag, T::MoneyValue, 6, name, label);
    }
    // The size of 0 is no limit: FiscalDocPropertyComposite checks its length against its own
    // maximum and looks at children to decide what may be nested.
    T &composite(Tag tag, const QString &name, const QList<Tag> &children)
    {
        T &t = add(tag, T::CompositeValue, 0, name, name);
        t.children = children;
        return t;
    }

    // Templates still being filled in; the constructor hands them to m_templates at its end and
    // empties this list.
    QList<T *> m_building;
    QHash<quint16, PFiscalDocPropertyTemplate> m_templates;
};

Catalogue::Catalogue()
{
    // The position in the list is the bit number, so the order must not change: the third name
    // belongs to bit 2, value 4. Both tax system tags below use this list.
    const QStringList taxSystemNames = {
            QStringLiteral("ОСН"),  QStringLiteral("УСН ДОХОД"), QStringLiteral("УСН ДОХОД-РАСХОД"),
            QStringLiteral("ЕНВД"), QStringLiteral("ЕСХН"),      QStringLiteral("ПСН"),
    };

    // Also in bit order: the last name, at index 6, belongs to value 64. The tag for the whole
    // check and the tag for one position share these texts.
    const QStringList agentNames = {
            QStringLiteral("БАНК. ПЛ. АГЕНТ"), QStringLiteral("БАНК. ПЛ. СУБАГЕНТ"),
            QStringLiteral("ПЛ. АГЕНТ"),       QStringLiteral("ПЛ. СУБАГЕНТ"),
            QStringLiteral("ПОВЕРЕННЫЙ"),      QStringLiteral("КОМИССИОНЕР"),
            QStringLiteral("АГЕНТ"),
    };

    // Registration data and the document header.
    text(Tag::UserName, 256, QStringLiteral("НАИМЕНОВАНИЕ ПОЛЬЗОВАТЕЛЯ"),
         QStringLiteral("ПОЛЬЗОВАТЕЛЬ"))
            .printForm
            = T::ValueOnly;
    // The size is an upper limit, so the ten-digit INN of an organisation fits as well as the
    // twelve-digit one of a person.
    text(Tag::UserInn, 12, QStringLiteral("ИНН ПОЛЬЗОВАТЕЛЯ"), QStringLiteral("ИНН"));
    // Register and storage numbers are kept as text, which preserves leading zeros when they
    // arrive as text.
    text(Tag::RegNumber, 20, QStringLiteral("РЕГИСТРАЦИОННЫЙ НОМЕР ККТ"), QStringLiteral("РН ККТ"));
    text(Tag::KktSerial, 20, QStringLiteral("ЗАВОДСКОЙ НОМЕР ККТ"), QStringLiteral("ЗН ККТ"));
    text(Tag::FsNumber, 16, QStringLiteral("НОМЕР ФН"), QStringLiteral("ФН"));
    text(Tag::BoxId, 20, QStringLiteral("НОМЕР АВТОМАТА"), QStringLiteral("АВТОМАТ"));
    text(Tag::PaymentAddress, 256, QStringLiteral("АДРЕС РАСЧЕТОВ"),
         QStringLiteral("АДРЕС РАСЧЕТОВ"));
    text(Tag::PaymentPlace, 256, QStringLiteral("МЕСТО РАСЧЕТОВ"),
         QStringLiteral("МЕСТО РАСЧЕТОВ"));
    text(Tag::FnsSite, 256, QStringLiteral("АДРЕС САЙТА ФНС"), QStringLiteral("САЙТ ФНС"));
    text(Tag::SenderEmail, 64, QStringLiteral("АДРЕС ЭЛЕКТРОННОЙ ПОЧТЫ ОТПРАВИТЕЛЯ ЧЕКА"),
         QStringLiteral("ЭЛ. АДР. ОТПРАВИТЕЛЯ"));
    text(Tag::OfdInn, 12, QStringLiteral("ИНН ОФД"), QStringLiteral("ИНН ОФД"));
    text(Tag::OfdName, 256, QStringLiteral("НАИМЕНОВАНИЕ ОФД"), QStringLiteral("ОФД"));
    text(Tag::Cashier, 64, QStringLiteral("КАССИР"), QStringLiteral("КАССИР"));
    text(Tag::CashierInn, 12, QStringLiteral("ИНН КАССИРА"), QStringLiteral("ИНН КАССИРА"));
    // A mask that can name several systems at once: 5 is bits 0 and 2, the first and third names.
    byte(Tag::TaxSystems, QStringLiteral("СИСТЕМЫ НАЛОГООБЛОЖЕНИЯ"), QStringLiteral("СНО")).bitNames
            = taxSystemNames;
    byte(Tag::AgentFlags, QStringLiteral("ПРИЗНАК АГЕНТА"), QStringLiteral("АГЕНТ")).bitNames
            = agentNames;
    // Here the value is a code looked up by key, not a mask. Codes start at 1, so 0 has no text.
    byte(Tag::ReregistrationReason, QStringLiteral("КОД ПРИЧИНЫ ПЕРЕРЕГИСТРАЦИИ"),
         QStringLiteral("ПРИЧИНА ПЕРЕРЕГИСТРАЦИИ"))
            .valueNames
            = {{1, QStringLiteral("ЗАМЕНА ФН")},
               {2, QStringLiteral("СМЕНА ОФД")},
               {3, QStringLiteral("СМЕНА РЕКВИЗИТОВ ПОЛЬЗОВАТЕЛЯ")},
               {4, QStringLiteral("СМЕНА НАСТРОЕК ККТ")}};
    // The keys are wire codes and not the version itself: code 2 means 1.05. The register's own
    // version and the document's version use the same codes.
    const QMap<quint64, QString> ffdVersions
            = {{1, QStringLiteral("1.0")}, {2, QStringLiteral("1.05")}, {3, QStringLiteral("1.1")}};
    byte(Tag::KktFfdVersion, QStringLiteral("ВЕРСИЯ ФФД ККТ"), QStringLiteral("ФФД ККТ")).valueNames
            = ffdVersions;
    byte(Tag::FfdVersion, QStringLiteral("ВЕРСИЯ ФФД"), QStringLiteral("ФФД")).valueNames
            = ffdVersions;

    // Operating flags of the register.
    flag(Tag::AutomaticMode, QStringLiteral("ПРИЗНАК АВТОМАТИЧЕСКОГО РЕЖИМА"));
    // The tags of this group are separate one-byte values, not bits of a common mask, so each of
    // them needs its own entry.
    flag(Tag::AutonomousMode, QStringLiteral("ПРИЗНАК АВТОНОМНОГО РЕЖИМА"));
    flag(Tag::Encryption, QStringLiteral("ПРИЗНАК ШИФРОВАНИЯ"));
    flag(Tag::InternetOnly, QStringLiteral("ПРИЗНАК РАСЧЕТОВ В СЕТИ ИНТЕРНЕТ"));
    flag(Tag::Services, QStringLiteral("ПРИЗНАК РАСЧЕТОВ ЗА УСЛУГИ"));
    flag(Tag::BsoMode, QStringLiteral("ПРИЗНАК АС БСО"));
    flag(Tag::Lottery, QStringLiteral("ПРИЗНАК ПРОВЕДЕНИЯ ЛОТЕРЕИ"));
    flag(Tag::Gambling, QStringLiteral("ПРИЗНАК ПРОВЕДЕНИЯ АЗАРТНОЙ ИГРЫ"));
    flag(Tag::ExciseGoods, QStringLiteral("ПРИЗНАК ПОДАКЦИЗНОГО ТОВАРА"));
    flag(Tag::PrinterInAutomat, QStringLiteral("ПРИЗНАК УСТАНОВКИ ПРИНТЕРА В АВТОМАТЕ"));

    // The document itself.
    add(Tag::DateTime, T::DateTimeValue, 4, QStringLiteral("ДАТА, ВРЕМЯ"),
        QStringLiteral("ДАТА, ВРЕМЯ"));
    // Counters take exactly four bytes, unlike sums, whose length varies with the value.
    add(Tag::ShiftNumber, T::UIntValue, 4, QStringLiteral("НОМЕР СМЕНЫ"), QStringLiteral("СМЕНА"));
    add(Tag::CheckNumber, T::UIntValue, 4, QStringLiteral("НОМЕР ЧЕКА ЗА СМЕНУ"),
        QStringLiteral("ЧЕК"));
    add(Tag::DocNumber, T::UIntValue, 4, QStringLiteral("НОМЕР ФД"), QStringLiteral("ФД"));
    add(Tag::FiscalSign, T::UIntValue, 4, QStringLiteral("ФПД"), QStringLiteral("ФП"));
    // The code tells a sale from a refund: 1 is income and 2 its return, 3 is expense and 4 its
    // return.
    byte(Tag::CalcSign, QStringLiteral("ПРИЗНАК РАСЧЕТА"), QStringLiteral("ПРИЗНАК РАСЧЕТА"))
            .valueNames
            = {{1, QStringLiteral("ПРИХОД")},
               {2, QStringLiteral("ВОЗВРАТ ПРИХОДА")},
               {3, QStringLiteral("РАСХОД")},
               {4, QStringLiteral("ВОЗВРАТ РАСХОДА")}};
    // Though it names the one system applied, the value is still a bit and not an index: 4 selects
    // the third name, and 3 would select the first two.
    byte(Tag::TaxSystem, QStringLiteral("ПРИМЕНЯЕМАЯ СИСТЕМА НАЛОГООБЛОЖЕНИЯ"),
         QStringLiteral("СНО"))
            .bitNames
            = taxSystemNames;
    // Sums of the whole check. They are independent entries here; the table sets their width and
    // texts but no relation between them.
    money(Tag::Total, QStringLiteral("СУММА РАСЧЕТА, УКАЗАННОГО В ЧЕКЕ"), QStringLiteral("ИТОГ"));
    money(Tag::Cash, QStringLiteral("СУММА ПО ЧЕКУ НАЛИЧНЫМИ"), QStringLiteral("НАЛИЧНЫМИ"));
    money(Tag::Electronic, QStringLiteral("СУММА ПО ЧЕКУ БЕЗНАЛИЧНЫМИ"),
          QStringLiteral("БЕЗНАЛИЧНЫМИ"));
    money(Tag::Prepaid, QStringLiteral("СУММА ПО ЧЕКУ ПРЕДОПЛАТОЙ"),
          QStringLiteral("ПРЕДВАРИТЕЛЬНАЯ ОПЛАТА (АВАНС)"));
    money(Tag::Credit, QStringLiteral("СУММА ПО ЧЕКУ ПОСТОПЛАТОЙ"),
          QStringLiteral("ПОСЛЕДУЮЩАЯ ОПЛАТА (КРЕДИТ)"));
    money(Tag::OtherPayment, QStringLiteral("СУММА ПО ЧЕКУ ВСТРЕЧНЫМ ПРЕДОСТАВЛЕНИЕМ"),
          QStringLiteral("ИНАЯ ФОРМА ОПЛАТЫ"));
    money(Tag::Vat18, QStringLiteral("СУММА НДС ЧЕКА ПО СТАВКЕ 18%"), QStringLiteral("НДС 18%"));
    money(Tag::Vat10, QStringLiteral("СУММА НДС ЧЕКА ПО СТАВКЕ 10%"), QStringLiteral("НДС 10%"));
    // This entry and the next carry the settlement amount falling under the rate, as their full
    // names say, while the neighbouring VAT entries carry the tax itself.
    money(Tag::Vat0, QStringLiteral("СУММА РАСЧЕТА ПО ЧЕКУ С НДС ПО СТАВКЕ 0%"),
          QStringLiteral("НДС 0%"));
    money(Tag::NoVat, QStringLiteral("СУММА РАСЧЕТА ПО ЧЕКУ БЕЗ НДС"),
          QStringLiteral("НДС НЕ ОБЛАГАЕТСЯ"));
    money(Tag::Vat18118, QStringLiteral("СУММА НДС ЧЕКА ПО РАСЧ. СТАВКЕ 18/118"),
          QStringLiteral("НДС 18/118"));
    money(Tag::Vat10110, QStringLiteral("СУММА НДС ЧЕКА ПО РАСЧ. СТАВКЕ 10/110"),
          QStringLiteral("НДС 10/110"));
    // The content is meant for a code image, so a caption before it would be of no use in print.
    text(Tag::QrCode, 256, QStringLiteral("QR-КОД"), QStringLiteral("QR-КОД")).printForm
            = T::ValueOnly;

    // Customer and check details that a client sends.
    text(Tag::CustomerContact, 64, QStringLiteral("ТЕЛЕФОН ИЛИ ЭЛЕКТРОННЫЙ АДРЕС ПОКУПАТЕЛЯ"),
         QStringLiteral("ПОКУПАТЕЛЬ"));
    // Shares its label with the contact entry above. Labels are not unique in this table, so a tag
    // cannot be found from its printed label.
    text(Tag::CustomerName, 128, QStringLiteral("ПОКУПАТЕЛЬ (КЛИЕНТ)"),
         QStringLiteral("ПОКУПАТЕЛЬ"));
    text(Tag::CustomerInn, 12, QStringLiteral("ИНН ПОКУПАТЕЛЯ (КЛИЕНТА)"),
         QStringLiteral("ИНН ПОКУПАТЕЛЯ"));
    text(Tag::ExtraCheckProperty, 16, QStringLiteral("ДОПОЛНИТЕЛЬНЫЙ РЕКВИЗИТ ЧЕКА"),
         QStringLiteral("ДОП. РЕКВИЗИТ"));
    // Name and value of the user's extra property are ordinary entries as well as children of the
    // composite below: nested properties are created through the same lookup, so a child without
    // an entry of its own would be refused.
    text(Tag::ExtraPropertyName, 64,
         QStringLiteral("НАИМЕНОВАНИЕ ДОПОЛНИТЕЛЬНОГО РЕКВИЗИТА ПОЛЬЗОВАТЕЛЯ"),
         QStringLiteral("ДОП. РЕКВИЗИТ"));
    text(Tag::ExtraPropertyValue, 256,
         QStringLiteral("ЗНАЧЕНИЕ ДОПОЛНИТЕЛЬНОГО РЕКВИЗИТА ПОЛЬЗОВАТЕЛЯ"),
         QStringLiteral("ЗНАЧЕНИЕ"));
    // The list says which tags may be nested, not which must be: one of the two alone is accepted,
    // and their order is free.
    composite(Tag::ExtraUserProperty, QStringLiteral("ДОПОЛНИТЕЛЬНЫЙ РЕКВИЗИТ ПОЛЬЗОВАТЕЛЯ"),
              {Tag::ExtraPropertyName, Tag::ExtraPropertyValue});

    // Agents and suppliers.
    text(Tag::AgentOperation, 24, QStringLiteral("ОПЕРАЦИЯ ПЛАТЕЖНОГО АГЕНТА"),
         QStringLiteral("ОПЕРАЦИЯ АГЕНТА"));
    // Nesting does not check for repeats, so several phones can be carried by adding this tag to a
    // composite more than once.
    text(Tag::AgentPhone, 19, QStringLiteral("ТЕЛЕФОН ПЛАТЕЖНОГО АГЕНТА"),
         QStringLiteral("ТЛФ. ПЛ. АГЕНТА"));
    text(Tag::PaymentOperatorPhone, 19, QStringLiteral("ТЕЛЕФОН ОПЕРАТОРА ПО ПРИЕМУ ПЛАТЕЖЕЙ"),
         QStringLiteral("ТЛФ. ОПЕР. ПО ПРИЕМУ ПЛАТЕЖЕЙ"));
    text(Tag::OperatorPhone, 19, QStringLiteral("ТЕЛЕФОН ОПЕРАТОРА ПЕРЕВОДА"),
         QStringLiteral("ТЛФ. ОПЕР. ПЕРЕВОДА"));
    text(Tag::OperatorName, 64, QStringLiteral("НАИМЕНОВАНИЕ ОПЕРАТОРА ПЕРЕВОДА"),
         QStringLiteral("ОПЕРАТОР ПЕРЕВОДА"));
    text(Tag::OperatorAddress, 256, QStringLiteral("АДРЕС ОПЕРАТОРА ПЕРЕВОДА"),
         QStringLiteral("АДР. ОПЕР. ПЕРЕВОДА"));
    text(Tag::OperatorInn, 12, QStringLiteral("ИНН ОПЕРАТОРА ПЕРЕВОДА"),
         QStringLiteral("ИНН ОПЕР. ПЕРЕВОДА"));
    text(Tag::SupplierPhone, 19, QStringLiteral("ТЕЛЕФОН ПОСТАВЩИКА"),
         QStringLiteral("ТЛФ. ПОСТАВЩИКА"));
    text(Tag::SupplierName, 256, QStringLiteral("НАИМЕНОВАНИЕ ПОСТАВЩИКА"),
         QStringLiteral("ПОСТАВЩИК"));
    text(Tag::SupplierInn, 12, QStringLiteral("ИНН ПОСТАВЩИКА"), QStringLiteral("ИНН ПОСТАВЩИКА"));
    // A tag missing from this list makes the reading of the whole composite fail; it is not just
    // left out.
    composite(Tag::AgentData, QStringLiteral("ДАННЫЕ АГЕНТА"),
              {Tag::AgentOperation, Tag::AgentPhone, Tag::PaymentOperatorPhone, Tag::OperatorPhone,
               Tag::OperatorName, Tag::OperatorAddress, Tag::OperatorInn});
    // The supplier's INN is not listed, so it is refused inside this block; the position composite
    // takes it directly instead.
    composite(Tag::SupplierData, QStringLiteral("ДАННЫЕ ПОСТАВЩИКА"),
              {Tag::SupplierPhone, Tag::SupplierName});
    // Each line carries its own caption.
    text(Tag::SupplierPaymentDetails, 255, QStringLiteral("РЕКВИЗИТЫ ПЛАТЕЖА ПОСТАВЩИКУ"),
         QStringLiteral("РЕКВИЗИТЫ ПЛАТЕЖА"))
            .printForm
            = T::ValueOnly;

    // Positions.
    text(Tag::ItemName, 128, QStringLiteral("НАИМЕНОВАНИЕ ПРЕДМЕТА РАСЧЕТА"),
         QStringLiteral("НАИМЕНОВАНИЕ"))
            .printForm
            = T::ValueOnly;
    money(Tag::ItemPrice, QStringLiteral("ЦЕНА ЗА ЕДИНИЦУ ПРЕДМЕТА РАСЧЕТА"),
          QStringLiteral("ЦЕНА"));
    // The size covers the decimals byte too, which leaves seven bytes for the number.
    add(Tag::Quantity, T::QuantityValue, 8, QStringLiteral("КОЛИЧЕСТВО ПРЕДМЕТА РАСЧЕТА"),
        QStringLiteral("КОЛИЧЕСТВО"));
    money(Tag::ItemTotal, QStringLiteral("СТОИМОСТЬ ПРЕДМЕТА РАСЧЕТА"),
          QStringLiteral("СТОИМОСТЬ"));
    // The codes have no arithmetic link with the percentages: 1 is 18%, 5 is 0% and 6 is no VAT at
    // all.
    byte(Tag::VatRate, QStringLiteral("СТАВКА НДС"), QStringLiteral("СТАВКА НДС")).valueNames
            = {{1, QStringLiteral("НДС 18%")},    {2, QStringLiteral("НДС 10%")},
               {3, QStringLiteral("НДС 18/118")}, {4, QStringLiteral("НДС 10/110")},
               {5, QStringLiteral("НДС 0%")},     {6, QStringLiteral("НДС НЕ ОБЛАГАЕТСЯ")}};
    money(Tag::ItemVat, QStringLiteral("СУММА НДС ЗА ПРЕДМЕТ РАСЧЕТА"),
          QStringLiteral("СУММА НДС"));
    // Codes must match the receiving side, so a new text needs its own key and existing keys must
    // stay as they are.
    byte(Tag::ItemSubject, QStringLiteral("ПРИЗНАК ПРЕДМЕТА РАСЧЕТА"),
         QStringLiteral("ПРЕДМЕТ РАСЧЕТА"))
            .valueNames
            = {{1, QStringLiteral("ТОВАР")},
               {2, QStringLiteral("ПОДАКЦИЗНЫЙ ТОВАР")},
               {3, QStringLiteral("РАБОТА")},
               {4, QStringLiteral("УСЛУГА")},
               {5, QStringLiteral("СТАВКА АЗАРТНОЙ ИГРЫ")},
               {6, QStringLiteral("ВЫИГРЫШ АЗАРТНОЙ ИГРЫ")},
               {7, QStringLiteral("ЛОТЕРЕЙНЫЙ БИЛЕТ")},
               {8, QStringLiteral("ВЫИГРЫШ ЛОТЕРЕИ")},
               {9, QStringLiteral("ПРЕДОСТАВЛЕНИЕ РИД")},
               {10, QStringLiteral("ПЛАТЕЖ")},
               {11, QStringLiteral("АГЕНТСКОЕ ВОЗНАГРАЖДЕНИЕ")},
               {12, QStringLiteral("СОСТАВНОЙ ПРЕДМЕТ РАСЧЕТА")},
               {13, QStringLiteral("ИНОЙ ПРЕДМЕТ РАСЧЕТА")}};
    // Codes 1 to 3 cover payment in advance, 4 is full settlement, and 5 to 7 deal with credit.
    byte(Tag::PaymentMethod, QStringLiteral("ПРИЗНАК СПОСОБА РАСЧЕТА"),
         QStringLiteral("СПОСОБ РАСЧЕТА"))
            .valueNames
            = {{1, QStringLiteral("ПРЕДОПЛАТА 100%")},
               {2, QStringLiteral("ПРЕДОПЛАТА")},
               {3, QStringLiteral("АВАНС")},
               {4, QStringLiteral("ПОЛНЫЙ РАСЧЕТ")},
               {5, QStringLiteral("ЧАСТИЧНЫЙ РАСЧЕТ И КРЕДИТ")},
               {6, QStringLiteral("ПЕРЕДАЧА В КРЕДИТ")},
               {7, QStringLiteral("ОПЛАТА КРЕДИТА")}};
    text(Tag::Unit, 16, QStringLiteral("ЕДИНИЦА ИЗМЕРЕНИЯ ПРЕДМЕТА РАСЧЕТА"),
         QStringLiteral("ЕД. ИЗМ."));
    // Raw bytes and not text, because the code can hold values with no character in CP866; in maps
    // it travels as hexadecimal text.
    add(Tag::ItemCode, T::BytesValue, 32, QStringLiteral("КОД ТОВАРА"),
        QStringLiteral("КОД ТОВАРА"));
    text(Tag::ExtraItemProperty, 64, QStringLiteral("ДОПОЛНИТЕЛЬНЫЙ РЕКВИЗИТ ПРЕДМЕТА РАСЧЕТА"),
         QStringLiteral("ДОП. РЕКВИЗИТ"));
    // Same bits as the agent flags of the whole check, under a tag of its own because a check may
    // mix positions sold for different agents.
    byte(Tag::ItemAgentFlags, QStringLiteral("ПРИЗНАК АГЕНТА ПО ПРЕДМЕТУ РАСЧЕТА"),
         QStringLiteral("АГЕНТ"))
            .bitNames
            = agentNames;
    money(Tag::Excise, QStringLiteral("СУММА АКЦИЗА"), QStringLiteral("АКЦИЗ"));
    // Text and not a number, so a code such as "051" keeps its leading zero if it is given as
    // text.
    text(Tag::CountryCode, 3, QStringLiteral("КОД СТРАНЫ ПРОИСХОЖДЕНИЯ ТОВАРА"),
         QStringLiteral("СТРАНА"));
    text(Tag::CustomsDeclaration, 32, QStringLiteral("НОМЕР ТАМОЖЕННОЙ ДЕКЛАРАЦИИ"),
         QStringLiteral("ДЕКЛАРАЦИЯ"));
    // Agent and supplier data are composites themselves, so a position can nest two levels deep. A
    // tag added for positions needs both its own entry above and a place in this list.
    composite(Tag::Item, QStringLiteral("ПРЕДМЕТ РАСЧЕТА"),
              {Tag::ItemName, Tag::ItemPrice, Tag::Quantity, Tag::ItemTotal, Tag::VatRate,
               Tag::ItemVat, Tag::ItemSubject, Tag::PaymentMethod, Tag::Unit, Tag::ItemCode,
               Tag::ExtraItemProperty, Tag::ItemAgentFlags, Tag::AgentData, Tag::SupplierData,
               Tag::SupplierInn, Tag::Excise, Tag::CountryCode, Tag::CustomsDeclaration,
               Tag::SupplierPaymentDetails});

    // Correction checks.
    byte(Tag::CorrectionType, QStringLiteral("ТИП КОРРЕКЦИИ"), QStringLiteral("ТИП КОРРЕКЦИИ"))
            .valueNames
            = {{0, QStringLiteral("САМОСТОЯТЕЛЬНО")}, {1, QStringLiteral("ПО ПРЕДПИСАНИЮ")}};
    text(Tag::CorrectionBasisName, 256, QStringLiteral("НАИМЕНОВАНИЕ ОСНОВАНИЯ ДЛЯ КОРРЕКЦИИ"),
         QStringLiteral("ОСНОВАНИЕ"));
    // Has a date label but the ordinary date and time type, so the time of day is stored and sent
    // as well.
    add(Tag::CorrectionBasisDate, T::DateTimeValue, 4,
        QStringLiteral("ДАТА ДОКУМЕНТА ОСНОВАНИЯ ДЛЯ КОРРЕКЦИИ"), QStringLiteral("ДАТА"));
    text(Tag::CorrectionBasisNumber, 32, QStringLiteral("НОМЕР ДОКУМЕНТА ОСНОВАНИЯ ДЛЯ КОРРЕКЦИИ"),
         QStringLiteral("НОМЕР"));
    // The nested basis date is read by the date and time class, the other two by the text class;
    // the composite does not care about the mix.
    composite(Tag::CorrectionBasis, QStringLiteral("ОСНОВАНИЕ ДЛЯ КОРРЕКЦИИ"),
              {Tag::CorrectionBasisName, Tag::CorrectionBasisDate, Tag::CorrectionBasisNumber});

    // Ownership passes to shared pointers here, after the templates have their last changes. If a
    // tag were registered twice, the later entry would replace the earlier one. qAsConst keeps the
    // loop from detaching the list.
    for (T *t : qAsConst(m_building))
        m_templates.insert(tagNumber(t->tag), PFiscalDocPropertyTemplate(t));
    // The raw pointers go, leaving m_templates as the one holder of the templates.
    m_building.clear();
}

// A function-local static is built on the first call, and C++11 makes other threads wait until it
// is ready. It also avoids depending on the order in which global objects are constructed.
const Catalogue &catalogue()
{
    static const Catalogue instance;
    return instance;
}

// Creates an empty property of the class that matches the template's type. The switch has no
// default, so a compiler can warn when a new value type is not handled; a value outside the enum
// falls through to null.
PFiscalDocProperty makeProperty(const PFiscalDocPropertyTemplate &t)
{
    switch (t->type) {
    case T::StringValue:
        return PFiscalDocProperty(new FiscalDocPropertyString(t));
    case T::UIntValue:
        return PFiscalDocProperty(new FiscalDocPropertyUInt(t));
    case T::BoolValue:
        return PFiscalDocProperty(new FiscalDocPropertyBool(t));
    case T::MoneyValue:
        return PFiscalDocProperty(new FiscalDocPropertyMoney(t));
    case T::QuantityValue:
        return PFiscalDocProperty(new FiscalDocPropertyQuantity(t));
    case T::DateTimeValue:
        return PFiscalDocProperty(new FiscalDocPropertyDateTime(t));
    case T::BytesValue:
        return PFiscalDocProperty(new FiscalDocPropertyBytes(t));
    case T::CompositeValue:
        return PFiscalDocProperty(new FiscalDocPropertyComposite(t));
    }
    return PFiscalDocProperty();
}

} // namespace

FiscalDocPropertyTemplateLoader::FiscalDocPropertyTemplateLoader() = default;

// Building the table can be done early by calling this, for example at start-up. It is optional,
// since the lookups build it on demand, and repeated calls do nothing more.
void FiscalDocPropertyTemplateLoader::init()
{
    catalogue();
}

// Makes a new property without a value on each call, so callers do not share it; the template
// behind it is shared.
PFiscalDocProperty FiscalDocPropertyTemplateLoader::operator[](PropertyTag tag) const
{
    const PFiscalDocPropertyTemplate t = catalogue().find(tag);
    return t ? makeProperty(t) : PFiscalDocProperty();
}

bool FiscalDocPropertyTemplateLoader::hasTemplate(PropertyTag tag)
{
    return !catalogue().find(tag).isNull();
}

// Null can mean an unknown tag or a refused value; hasTemplate tells the two apart.
PFiscalDocProperty FiscalDocPropertyTemplateLoader::create(PropertyTag tag, const QVariant &value)
{
    const PFiscalDocProperty property = FiscalDocPropertyTemplateLoader()[tag];
    return property && property->setValue(value) ? property : PFiscalDocProperty();
}

PFiscalDocProperty FiscalDocPropertyTemplateLoader::fromMap(const QVariantMap &map)
{
    MapReader reader(map, "property");
    // The limit matters because tags are 16-bit: a larger number must be stopped here, before the
    // cast below.
    const quint64 number = reader.number(QStringLiteral("tag"), 0xFFFF);
    if (reader.hasProblems())
        return PFiscalDocProperty();
    const PFiscalDocProperty property = FiscalDocPropertyTemplateLoader()[PropertyTag(number)];
    // The property gets the whole map and picks its value out itself, so this method needs no
    // knowledge of value types.
    return property && property->setMap(map) ? property : PFiscalDocProperty();
}

// Reads one complete block: two bytes of tag, two of length, then the value, numbers being
// little-endian. For example, 07 04 02 00 2C 01 is tag 1031, length 2 and value bytes 2C 01.
PFiscalDocProperty FiscalDocPropertyTemplateLoader::fromTlv(const QByteArray &block)
{
    if (block.size() < 4)
        return PFiscalDocProperty();
    const quint16 tag = qFromLittleEndian<quint16>(block.constData());
    const quint16 length = qFromLittleEndian<quint16>(block.constData() + 2);
    // The length must match exactly, so trailing bytes are refused too. Input with several blocks
    // has to go through splitBlocks first.
    if (length != block.size() - 4)
        return PFiscalDocProperty();
    const PFiscalDocProperty property = FiscalDocPropertyTemplateLoader()[PropertyTag(tag)];
    // A zero length passes an empty value on, and the property class decides: text accepts it,
    // while money and date refuse it.
    return property && property->setValueBytes(block.mid(4)) ? property : PFiscalDocProperty();
}

// Cuts joined blocks apart by their lengths alone, without looking at tags or values. Nested
// blocks stay inside the value of their parent.
QList<QByteArray> FiscalDocPropertyTemplateLoader::splitBlocks(const QByteArray &blocks, bool *ok)
{
    QList<QByteArray> result;
    int offset = 0;
    // With blocks of 6 and 4 bytes the offset goes 0, 6, 10. The second has length 0 and is still
    // a block, since four bytes of header are enough.
    while (offset + 4 <= blocks.size()) {
        const int length = qFromLittleEndian<quint16>(blocks.constData() + offset + 2);
        // The announced value runs past the end, so the offset stays before this block and the
        // test after the loop fails.
        if (offset + 4 + length > blocks.size())
            break;
        result << blocks.mid(offset, 4 + length);
        offset += 4 + length;
    }
    // True if the blocks fill the input exactly, which includes empty input. On failure the blocks
    // cut so far are still returned, so a caller that needs complete data must pass ok and check
    // it.
    if (ok)
        *ok = offset == blocks.size();
    return result;
}

} // namespace fiscal
