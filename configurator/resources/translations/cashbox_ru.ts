<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>CashModeWidget</name>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
    <message>
        <source>Кассовый режим</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CheckWidget</name>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
    <message>
        <source>Последний чек</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DrvNetworkWidget</name>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
</context>
<context>
    <name>FrPrinterSettingsPage</name>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
    <message>
        <source>Printer</source>
        <translation>Принтер</translation>
    </message>
    <message>
        <source>Настройки принтера</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>OfdServerSettingsWidget</name>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
    <message>
        <source>Доступ к ОФД</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ProgrammingModeTabsWidget</name>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
    <message>
        <source>Режим программирования</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RegistrationWidget</name>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
    <message>
        <source>Фискализация ККТ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Зарегистрировать</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ReportModeWidget</name>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
    <message>
        <source>Режим отчетов</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ServiceFrStateWidget</name>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
    <message>
        <source>Состояние</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ServiceModeCommonWidget</name>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
</context>
<context>
    <name>ServicesControlWidget</name>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
    <message>
        <source>svcwarden</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VemoModeWidget</name>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
    <message>
        <source>Режим работы драйвера</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
