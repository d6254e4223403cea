<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>AgentInformationDialog</name>
    <message>
        <source>Данные агента</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Наименование оператора перевода</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Телефон оператора перевода</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Адрес оператора перевода</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ИНН оператора перевода</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Операция платежного агента</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Телефон платежного агента</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Телефон оператора по приему платежей</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ок</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AgentKindSelectDialog</name>
    <message>
        <source>Выбор признака агента</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Банковский платежный агент</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Банковский платежный субагент</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Платежный агент</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Платежный субагент</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Поверенный</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Комиссионер</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Агент</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ок</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CachierEditorWidget</name>
    <message>
        <source>Form</source>
        <translation type="unfinished">Форма</translation>
    </message>
    <message>
        <source>...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Список кассиров</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CashModeWidget</name>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
    <message>
        <source>Общие реквизиты чека</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Признак расчета</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Система налогообложения</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Доп. реквизит чека</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Доп. реквизит пользователя</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Наименование доп. реквизита</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Значение доп. реквизита</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Закрыть чек с суммой</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Отправить реквизиты</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Регистрация позиции</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Агент и поставщик</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Признак агента</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Сбросить</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Изменить</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Данные агента</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Поставщик</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Телефон поставщика</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ИНН поставщика</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Данные позиции</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Наименование товара</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Справочник товаров</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Цена</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Количество</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Комиссия</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Единица измерения</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Налог</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Секция</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Код товарной номенклатуры</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Способ расчета</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Предмет расчета</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Доп. реквизит</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Оплата</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Тип оплаты</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Сумма</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Чек коррекции</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Тип коррекции</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Основание для коррекции</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Основание</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Дата документа</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Номер документа</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Выплата/Внесение</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Наличных в кассе</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>нет данных</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Обновить</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Сумма за смену(продажа)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Сумма за смену(покупка)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Сумма к внесению/выплате</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Открыть смену</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Открыть чек</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Отмена чека</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Отмена позиции</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Закрыть чек</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Закрыть смену</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Внесение</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Выплата</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Печать последнего чека</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Не удалось сохранить настройки кассы</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CashiersModel</name>
    <message>
        <source>ИНН Кассира</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Пароль Кассира</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ФИО и должность кассира</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CheckWidget</name>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
</context>
<context>
    <name>Com0ComSettingsWidget</name>
    <message>
        <source>Form</source>
        <translation type="unfinished">Форма</translation>
    </message>
    <message>
        <source>Настройки виртуального ком порта</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p align=&quot;center&quot;&gt;&lt;span style=&quot; font-size:10pt; font-weight:600; color:#aa0000;&quot;&gt;ВНИМАНИЕ!&lt;/span&gt;&lt;/p&gt;&lt;p&gt;&lt;span style=&quot; color:#aa0000;&quot;&gt;Эти настройки нужны для того, чтобы работать с драйвером Кессы по ворновскому протоколу через виртуальный COM порт для клиентов, который по-другому не умеют. Если Вы не знаете, нужно ли оно Вам - ничего не меняйте. &lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Порт кессы</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Создать пару портов</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Порт клиента</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Удалить пару портов</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DeviceTablePage</name>
    <message>
        <source>Перевод ККТ в режим программирования</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Внимание</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Не удалось перевести ККТ в режим программирования</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DiscountAddEditorWidget</name>
    <message>
        <source>Form</source>
        <translation type="unfinished">Форма</translation>
    </message>
    <message>
        <source>...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Список скидок и наценок</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DiscountsModel</name>
    <message>
        <source>СКИДКА</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>НАЦЕНКА</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Скидка/Наценка</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Наименование</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DrvNetworkWidget</name>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
    <message>
        <source>Настройки сети</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tcp порт ВОРН 3.1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HTTP порт</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Автоматически закрывать смену</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Обновить</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Записать</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Настройки версии для ворновского протокола</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Модель</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Версия</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>99.99.99.99.99;*</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>....</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Наименование</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TCP порт ВОРН 3.1 не получен от ядра.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Настройки ядра не получены: автоматическое закрытие смены не записано.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TCP порт ВОРН 3.1 не записан: он не был получен от ядра. Обновите настройки или введите порт.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TCP порт ВОРН 3.1 не записан.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HTTP порт не записан в файл %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Конфигурация драйвера</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Получение версии и модели</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка получения версии и модели</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Запись версии и модели</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Не корректный номер модели</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Не корректное наименование модели</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка Записи версии и модели</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Для применения настроек необходимо перезапустить службу. Перезапустить?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Автоматическое закрытие смены не получено: настройки ядра не прочитаны.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Автоматическое закрытие смены не записано.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Автоматическое закрытие смены не прочитано после записи.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HTTP порт не прочитан: файл %1 закрыт для этой учётной записи.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HTTP порт не записан: он не был прочитан. Обновите настройки или введите порт.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Не записано то, что изменено в группе %1: нажмите &quot;Записать&quot; в этой группе.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Не записано то, что изменено в группах %1: нажмите &quot;Записать&quot; в каждой из них.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Эта кнопка &quot;Записать&quot; записывает только настройки принтера.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FrPrinterSettingsPage</name>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
    <message>
        <source>Fr Printer settings</source>
        <translation>Настройки принтера ККТ</translation>
    </message>
    <message>
        <source>Model</source>
        <translation>Модель</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Порт</translation>
    </message>
    <message>
        <source>Defaults</source>
        <translation>По умолчанию</translation>
    </message>
    <message>
        <source>BaudRate</source>
        <translation>Скорость</translation>
    </message>
    <message>
        <source>SymbolsPerLine</source>
        <translation>Символов в строке</translation>
    </message>
    <message>
        <source>Empty strings</source>
        <translation>Пустых строк</translation>
    </message>
    <message>
        <source>Loading printer settings</source>
        <translation>Загрузка настроек принтера</translation>
    </message>
    <message>
        <source>Printer settings loading</source>
        <translation>Загрузка настроек принтера</translation>
    </message>
    <message>
        <source>Saving printer settings</source>
        <translation>Сохранение настроек принтера</translation>
    </message>
    <message>
        <source>Printer settings saving</source>
        <translation>Сохранение настроек принтера</translation>
    </message>
    <message>
        <source>Settings loading timeout. Check services are started.</source>
        <translation>Истекло время ожидания загрузки настроек. Проверьте, что службы запущены.</translation>
    </message>
    <message>
        <source>Settings saving timeout. Check services are started.</source>
        <translation>Истекло время ожидания сохранения настроек. Проверьте, что службы запущены.</translation>
    </message>
    <message>
        <source>Настройки принтера не загружены: поля очищены, и запись недоступна до загрузки.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Обновить</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Настройки принтера ещё не загружены из фискального ядра, поэтому ничего не записано. Нажмите &quot;Обновить&quot;, внесите изменения и нажмите &quot;Записать&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Настройки принтера не записаны: в полях осталось введённое.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Записать</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Настройки принтера по умолчанию не записаны.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FrStateViewWidget</name>
    <message>
        <source>Form</source>
        <translation type="unfinished">Форма</translation>
    </message>
</context>
<context>
    <name>GsmModemSettingsWidget</name>
    <message>
        <source>Form</source>
        <translation type="unfinished">Форма</translation>
    </message>
    <message>
        <source>Точка доступа</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Например: internet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Пользователь</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Пароль</source>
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
        <source>OFD server settings</source>
        <translation>Настройки сервера ОФД</translation>
    </message>
    <message>
        <source>Адрес сервера ОФД</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Порт</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Канал обмена с ОФД</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Интервал опроса ФН на наличие сообщений для передачи ОФД</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Начальное значение URL ссылки</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SetByInn</source>
        <translation>По ИНН</translation>
    </message>
    <message>
        <source>Not set</source>
        <translation>Не задано</translation>
    </message>
    <message>
        <source>Ethernet</source>
        <translation>Ethernet</translation>
    </message>
    <message>
        <source>WiFi</source>
        <translation>Wi-Fi</translation>
    </message>
    <message>
        <source>GSM modem</source>
        <translation>GSM-модем</translation>
    </message>
    <message>
        <source>Loading ofd settings</source>
        <translation>Загрузка настроек ОФД</translation>
    </message>
    <message>
        <source>Ofd settings loading</source>
        <translation>Загрузка настроек ОФД</translation>
    </message>
    <message>
        <source>Ofd settings saving</source>
        <translation>Сохранение настроек ОФД</translation>
    </message>
    <message>
        <source>Saving ofd settings</source>
        <translation>Сохранение настроек ОФД</translation>
    </message>
    <message>
        <source>Settings loading timeout. Check services are started.</source>
        <translation>Истекло время ожидания загрузки настроек. Проверьте, что службы запущены.</translation>
    </message>
    <message>
        <source>Settings saving timeout. Check services are started.</source>
        <translation>Истекло время ожидания сохранения настроек. Проверьте, что службы запущены.</translation>
    </message>
    <message>
        <source>Настройки ОФД не загружены: поля очищены и недоступны до загрузки.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Обновить</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Настройки ОФД ещё не загружены из фискального ядра, поэтому ничего не записано. Нажмите &quot;Обновить&quot;, внесите изменения и нажмите &quot;Записать&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Настройки ОФД не записаны: в полях осталось введённое.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Записать</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Доступ к ОФД</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ParameterLineEdit</name>
    <message>
        <source>Form</source>
        <translation type="unfinished">Форма</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ProductAddDialog</name>
    <message>
        <source>Добавление товара</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Наименование товара</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Цена</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Единица измерения</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ок</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ProductListDialog</name>
    <message>
        <source>Справочник товаров</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Справочник пуст. Добавьте новые записи с помощью кнопки &quot;Добавить&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Добавить</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Удалить</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ок</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Не удалось сохранить список товаров</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ProgrammingEditorWidget</name>
    <message>
        <source>%1 ещё не загружен из фискального ядра, поэтому ничего не записано. Нажмите &quot;Обновить&quot;, внесите изменения и нажмите &quot;Записать&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Изменения не записаны: нажмите &quot;Записать&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 не загружен: таблица очищена, чтобы в ней не остались прежние данные.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Обновить</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 не записан: изменения остались в таблице.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Записать</source>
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
        <source>Кассиры</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Отделы и налоги</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Скидки/Наценки</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Обновить</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Записать</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Setting fr to programming mode</source>
        <translation>Перевод ККТ в режим программирования</translation>
    </message>
    <message>
        <source>Внимание</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ProviderParameterFillWidget</name>
    <message>
        <source>Form</source>
        <translation type="unfinished">Форма</translation>
    </message>
    <message>
        <source>Платежные реквизиты поставщика</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ReceiptServer</name>
    <message>
        <source>Последний чек не показывается: место %1 занято другой программой или файлом.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Последний чек не показывается: %1 не открывается (%2).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Новая попытка через %1 с.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Последний чек не показывается: у этой учётной записи нет своей папки для приёма чеков (%1).</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ReceiptServerReason</name>
    <message>
        <source>учётной записи %1 нет в базе пользователей</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>домашняя папка %1 недоступна: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>домашняя папка %1 принадлежит учётной записи %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>в домашнюю папку %1 могут писать другие учётные записи</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>папку %1 не удаётся создать или открыть: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>на месте папки %1 стоит ссылка или файл</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>папка %1 принадлежит учётной записи %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>папка %1 открыта другим учётным записям, и закрыть её не удаётся: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>папка недоступна</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>нет прав доступа</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>имя уже занято</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>имя не подходит для сокета: путь слишком длинный или его папки нет</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>системе не хватает ресурсов</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>неизвестная ошибка сокета</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ошибка сокета номер %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Конфигуратор запущен от имени учётной записи %1, а папка профиля %2 принадлежит учётной записи %3. Чеки, которые печатают программы %3 (служба печати), показывает конфигуратор, запущенный от имени %3; сюда придут только чеки программ учётной записи %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>её нет</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>на пути к ней стоит не папка</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>на пути к ней слишком много ссылок</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>диск открыт только для чтения</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>на диске нет места</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ошибка системы номер %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RegReasonDetailSelectDialog</name>
    <message>
        <source>Код причины перерегистрации</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ок</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Описание</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Внимание</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Необходимо выбрать хотя бы один код причины перерегистрации</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RegisterPortUnitsNotice</name>
    <message>
        <source>Касса будет принимать клиентов на порту %1, когда система будет удерживать этот порт для неё; до тех пор она принимает их на порту %2, который система удерживает сейчас. Администратор компьютера выполняет:

%3

Когда касса принимает клиентов на порту %1, прежний порт освобождает команда:

%4</source>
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
        <source>Регистрация</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Оказание услуг покупателю/клиенту</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Банковский платежный агент</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Банковский платежный субагент</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Платежный агент</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Платежный субагент</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Поверенный</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Комиссионер</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Агент</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Наименование пользователя</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ИНН пользователя</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Регистрационный номер ККТ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Номер автомата</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ADRESS_LABEL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PLACE_LABEL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Адрес сайта ФНС</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Email отправителя чека</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Наименование ОФД</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ИНН ОФД</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Причина перерегистрации</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Расчеты в интернет</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Принтер в составе автомата</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Проведение азартных игр</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Автономный режим</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Продажа подакцизного товара</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Проведение лотереи</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Шифрование</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Признак услуги</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Используется в составе автомата</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Признак АС БСО</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear FN</source>
        <translation>Очистить ФН</translation>
    </message>
    <message>
        <source>Предварительная печать</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Выполнить регистрацию</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Налоговые системы</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Общая(традиционная)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Упрощенная</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Упрощенная(доход минус расход)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Единый налог на вмененный доход</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Единый сельскохозяйственный налог</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Патентная система налогообложения</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Созд. рег. номер</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Обновить</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Создание рег. номера</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Введите порядковый номер кассы</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Введите заводской номер кассы</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ИНН</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Внимание</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Введен некорректный ИНН пользователя</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>При генерации номера возникла ошибка. Проверьте исходные данные</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>REG</source>
        <translation>Регистрационный номер</translation>
    </message>
    <message>
        <source>Serial</source>
        <translation>Заводской номер</translation>
    </message>
    <message>
        <source>Fs number</source>
        <translation>Номер ФН</translation>
    </message>
    <message>
        <source>Введен некорректный ИНН ОФД</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Введен некорректный регистрационный номер ККТ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Укажите Наименование и ИНН ОФД</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Введен некорректный номер автомата</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Укажите номер автомата</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Адрес установки автомата</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Адрес расчетов</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Место установки автомата</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Место расчетов</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Укажите адрес расчетов</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Укажите место расчетов</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Укажите адрес сайта ФНС</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Укажите адрес электронной почты отправителя чека</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading Registration Data</source>
        <translation>Загрузка данных регистрации</translation>
    </message>
    <message>
        <source>Reg info loading error</source>
        <translation>Ошибка загрузки данных регистрации</translation>
    </message>
    <message>
        <source>Нет кассира, пароль которого совпадает с паролем подключения к ККТ. Проверьте пароль подключения и список кассиров.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cashbox registration</source>
        <translation>Регистрация ККТ</translation>
    </message>
    <message>
        <source>Registration error</source>
        <translation>Ошибка регистрации</translation>
    </message>
    <message>
        <source>Заводской номер ККТ и состояние ФН не получены: данные регистрации не загружены, и регистрация недоступна.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Список кассиров не получен: данные регистрации не загружены.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Данные регистрации не загружены.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Предварительная печать не выполнена.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Регистрация не выполнена.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Данные регистрации</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Данные регистрации не загружены: нажмите &quot;Обновить&quot;.</source>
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
        <source>Отчеты по ФН</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Номер ФД</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Печатать ФД
по номеру</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Печать квитанции о получении
ФД в ОФД по номеру</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Номер отчета о регистрации</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Отчет о регистрации
по номеру</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Параметр</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Отчет о параметре
фискализации</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Номер отчета</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Отчет о параметре
фискализации по номеру</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Номер документа</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Печать ФД в TLV
формате</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Отчет о регистрации</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Отчет о количестве ФД
без квитанции</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Отчет об
открытии смены</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Отчет о
закрытии смены</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Отчет о текущем
состоянии расчетов</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Общее
гашение</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Закрытие архива
ФН</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Статистика по кассе</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Статистика по
кассе за смену(полная)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Статистика по
кассе за смену(краткая)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SectionsEditorWidget</name>
    <message>
        <source>Form</source>
        <translation type="unfinished">Форма</translation>
    </message>
    <message>
        <source>Таблица налогов</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>6</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Заполнить как у ВОРН для ФФД 1.0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Заполнить как у ВОРН для ФФД 1.05</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Список отделов</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Таблица налогов не записана.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Список отделов записан. Таблица налогов не записана: она ещё не загружена из фискального ядра. Нажмите &quot;Обновить&quot;, проверьте её и нажмите &quot;Записать&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Таблица налогов не загружена.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Список отделов загружен, но таблицу налогов загрузить не удалось: её поля очищены, и она не будет записана.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Обновить</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Список отделов записан, но таблицу налогов записать не удалось.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Записать</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SectionsModel</name>
    <message>
        <source>НДС 18%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>НДС 10%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Сумма НДС чека по расч. ставке 18/118</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Сумма НДС чека по расч. ставке 10/110</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>НДС 0%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>НДС не облагается</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>НЕКОРРЕКТНОЕ ЗНАЧЕНИЕ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Налог</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Наименование</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ServiceButtonReasons</name>
    <message>
        <source>Служба svcwarden уже установлена.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Установить службу может только администратор (root): запустите конфигуратор от имени root или выполните команду sudo %1 -i &apos;&apos; &apos;&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Служба svcwarden уже работает.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Служба svcwarden не работает.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Чтобы удалить службу, сначала остановите её.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Состояние службы svcwarden не удаётся узнать; подробности записаны в журнал конфигуратора.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Служба svcwarden не установлена, а установить её может только администратор (root).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Служба svcwarden не установлена.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>svcwarden запущен не через systemd, поэтому systemd не может ни запустить, ни остановить его: остановите его так же, как запускали.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Запущен ли svcwarden не через systemd, этой учётной записи не видно: папка его очереди закрыта для неё.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ServiceEthernetSettingsWidget</name>
    <message>
        <source>Form</source>
        <translation type="unfinished">Форма</translation>
    </message>
    <message>
        <source>Интерфейс</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Тип адреса</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Порт</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Динамический</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Статический</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Чтение настроек сети</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Инфо</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Настройки сохранены</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Сохранение настроек...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Внимание</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Неверный адрес: %1. Укажите адрес вида 192.168.0.1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>При сохранении настроек произошла ошибка. Не удалось сохранить следующие колонки: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Применение настроек</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Чтение таблицы отменено. Буффер остановлен</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Запись таблицы отменена. Буффер остановлен</source>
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
        <source>Запросить состояние</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cashbox state request</source>
        <translation>Запрос состояния ККТ</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Название</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Значение</translation>
    </message>
    <message>
        <source>Dt</source>
        <translation>Дата и время</translation>
    </message>
    <message>
        <source>Serial number</source>
        <translation>Заводской номер</translation>
    </message>
    <message>
        <source>Cashbox version</source>
        <translation>Версия ККТ</translation>
    </message>
    <message>
        <source>Cashbox reg data</source>
        <translation>Данные регистрации ККТ</translation>
    </message>
    <message>
        <source>Reg number</source>
        <translation>Регистрационный номер</translation>
    </message>
    <message>
        <source>Reg date</source>
        <translation>Дата регистрации</translation>
    </message>
    <message>
        <source>User name</source>
        <translation>Пользователь</translation>
    </message>
    <message>
        <source>User Inn</source>
        <translation>ИНН пользователя</translation>
    </message>
    <message>
        <source>User e-mail</source>
        <translation>Эл. почта пользователя</translation>
    </message>
    <message>
        <source>Agent flags</source>
        <translation>Признаки агента</translation>
    </message>
    <message>
        <source>Cashbox reg flags</source>
        <translation>Признаки регистрации ККТ</translation>
    </message>
    <message>
        <source>Tax systems</source>
        <translation>Системы налогообложения</translation>
    </message>
    <message>
        <source>Box id</source>
        <translation>Номер автомата</translation>
    </message>
    <message>
        <source>Reg cashier name</source>
        <translation>Кассир регистрации</translation>
    </message>
    <message>
        <source>Reg cashier inn</source>
        <translation>ИНН кассира регистрации</translation>
    </message>
    <message>
        <source>Payment address</source>
        <translation>Адрес расчётов</translation>
    </message>
    <message>
        <source>Payment place</source>
        <translation>Место расчётов</translation>
    </message>
    <message>
        <source>Ofd name</source>
        <translation>Название ОФД</translation>
    </message>
    <message>
        <source>Ofd inn</source>
        <translation>ИНН ОФД</translation>
    </message>
    <message>
        <source>Fns site</source>
        <translation>Сайт ФНС</translation>
    </message>
    <message>
        <source>Registered with fs</source>
        <translation>Зарегистрирована с ФН</translation>
    </message>
    <message>
        <source>Fs data</source>
        <translation>Данные ФН</translation>
    </message>
    <message>
        <source>Fs number</source>
        <translation>Номер ФН</translation>
    </message>
    <message>
        <source>Fs version</source>
        <translation>Версия ФН</translation>
    </message>
    <message>
        <source>Fs phase</source>
        <translation>Фаза ФН</translation>
    </message>
    <message>
        <source>Closed</source>
        <translation>Закрыт</translation>
    </message>
    <message>
        <source>Fiscalized</source>
        <translation>Фискализирован</translation>
    </message>
    <message>
        <source>Not fiscalized</source>
        <translation>Не фискализирован</translation>
    </message>
    <message>
        <source>Has document data</source>
        <translation>Есть данные документа</translation>
    </message>
    <message>
        <source>Cycle</source>
        <translation>Смена</translation>
    </message>
    <message>
        <source>Opened</source>
        <translation>Открыта</translation>
    </message>
    <message>
        <source>Cycle Closed</source>
        <translation>Закрыта</translation>
    </message>
    <message>
        <source>Last document</source>
        <translation>Последний документ</translation>
    </message>
    <message>
        <source>Critical eeror</source>
        <translation>Критическая ошибка</translation>
    </message>
    <message>
        <source>30 days</source>
        <translation>30 дней</translation>
    </message>
    <message>
        <source>3 days</source>
        <translation>3 дня</translation>
    </message>
    <message>
        <source>Ofd timeout</source>
        <translation>Нет ответа ОФД</translation>
    </message>
    <message>
        <source>Overflow</source>
        <translation>Переполнение</translation>
    </message>
    <message>
        <source>Warnings</source>
        <translation>Предупреждения</translation>
    </message>
    <message>
        <source>Available registrations</source>
        <translation>Доступно перерегистраций</translation>
    </message>
    <message>
        <source>Complete registrations</source>
        <translation>Выполнено регистраций</translation>
    </message>
    <message>
        <source>Expiration date</source>
        <translation>Срок действия</translation>
    </message>
    <message>
        <source>Offline docs count</source>
        <translation>Документов не передано в ОФД</translation>
    </message>
    <message>
        <source>First offline doc</source>
        <translation>Первый непереданный документ</translation>
    </message>
    <message>
        <source>First offline doc date</source>
        <translation>Дата первого непереданного документа</translation>
    </message>
    <message>
        <source>Cycle data</source>
        <translation>Данные смены</translation>
    </message>
    <message>
        <source>Cycle number</source>
        <translation>Номер смены</translation>
    </message>
    <message>
        <source>Last check</source>
        <translation>Последний чек</translation>
    </message>
    <message>
        <source>Cash</source>
        <translation>Наличные</translation>
    </message>
    <message>
        <source>Cashbox state request timeout</source>
        <translation>Истекло время ожидания состояния ККТ</translation>
    </message>
    <message>
        <source>Состояние не получено: таблица очищена.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shift not closed yet</source>
        <translation>Смена ещё не закрыта</translation>
    </message>
</context>
<context>
    <name>ServiceInstallReason</name>
    <message>
        <source>Подробности записаны в журнал конфигуратора.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Программа %1 не запускается.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Программа %1 не найдена.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Программа %1 не закончила установку за %2 с и была остановлена.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Программа %1 аварийно завершилась при установке.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Программа %1 не приняла аргументы установки: возможно, это программа другой версии.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Служба работает от имени администратора (root): учётную запись и пароль указывать не нужно.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Служба устанавливается в systemd, но systemd на этом компьютере не работает.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Для установки службы нужны права администратора (root). Запустите конфигуратор от имени root или выполните команду sudo %1 -i &apos;&apos; &apos;&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Не удалось записать описание службы в папку systemd.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>systemd не принял службу.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Программа %1 завершилась с кодом %2.</source>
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
    <name>Servicemodemsettingswidget</name>
    <message>
        <source>Form</source>
        <translation type="unfinished">Форма</translation>
    </message>
    <message>
        <source>Точка доступа</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Например: internet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Пин-код</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Провайдер</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Например: mts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Номер дозвона</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Порт</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Пользователь</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Пароль</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Использовать соединение как системное</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Чтение настроек модема</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Сохранение настроек модема...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Внимание</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>При сохранении настроек произошла ошибка. Не удалось сохранить следующие ряды: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ServicesControlWidget</name>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Install service&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Установить службу&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Run service</source>
        <translation>Запустить службу</translation>
    </message>
    <message>
        <source>Stop service</source>
        <translation>Остановить службу</translation>
    </message>
    <message>
        <source>Uninstall service</source>
        <translation>Удалить службу</translation>
    </message>
    <message>
        <source>Driver status</source>
        <translation>Состояние службы</translation>
    </message>
    <message>
        <source>Service was registered successfully!</source>
        <translation>Служба установлена.</translation>
    </message>
    <message>
        <source>Service can&apos;t be registered!</source>
        <translation>Службу не удалось установить!</translation>
    </message>
    <message>
        <source>Service was unregistered successfully!</source>
        <translation>Служба удалена.</translation>
    </message>
    <message>
        <source>Service can&apos;t be unregistered!</source>
        <translation>Службу не удалось удалить!</translation>
    </message>
    <message>
        <source>Service was started successfully!</source>
        <translation>Служба запущена.</translation>
    </message>
    <message>
        <source>Service can&apos;t be started!</source>
        <translation>Службу не удалось запустить!</translation>
    </message>
    <message>
        <source>Service was stopped successfully!</source>
        <translation>Служба остановлена.</translation>
    </message>
    <message>
        <source>Service can&apos;t be stoped!</source>
        <translation>Службу не удалось остановить!</translation>
    </message>
    <message>
        <source>Service message</source>
        <translation>Сообщение службы</translation>
    </message>
    <message>
        <source>Service Error</source>
        <translation>Ошибка службы</translation>
    </message>
</context>
<context>
    <name>ServicesManagerRestart</name>
    <message>
        <source>Служба %1 не остановилась. Изменения вступят в силу после её перезапуска.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Служба %1 не запущена. Изменения вступят в силу после её запуска.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>StaticAddressSettingsWidget</name>
    <message>
        <source>Form</source>
        <translation type="unfinished">Форма</translation>
    </message>
    <message>
        <source>Static address settings</source>
        <translation>Статический адрес</translation>
    </message>
    <message>
        <source>IP</source>
        <translation>IP</translation>
    </message>
    <message>
        <source>не настроено</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Шлюз</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Маска</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MAC адрес</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TestConnectionButton</name>
    <message>
        <source>Form</source>
        <translation type="unfinished">Форма</translation>
    </message>
    <message>
        <source>Проверка соединения</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Результат</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Найдено устройство: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TestFirmvareDialog</name>
    <message>
        <source>Тестирование прошивки</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Выполнить проверку</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TestFirmwareWidget</name>
    <message>
        <source>Form</source>
        <translation type="unfinished">Форма</translation>
    </message>
    <message>
        <source>IP адрес</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Будет определен автоматически</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Эталонная прошивка</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Выбрать</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Скачать прошивку с ККТ в</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Выберите файл прошивки</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Файлы прошивок (*.bin);;Все файлы (*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Выберите каталог для скачивания прошивки с устройства</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Выберите файл эталонной прошивки</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Укажите путь для сохранения прошивки с ККТ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Перевод ККТ в режим программирования</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Получение списка IP адресов</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Скачиваю файл: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Не удалось получить файл прошивки с устройства</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Проверка завершена</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Размеры прошивок не совпадают</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Не удалось прочитать скачанный файл прошивки</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Не удалось прочитать скачанный файл прошивки. Код 2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Не удалось прочитать эталонный файл прошивки</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Не удалось прочитать эталонный файл прошивки. Код 2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Результат проверки</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Эталонная и скачанная прошивки идентичны</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Контрольные суммы прошивок не совпадают</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Внимание</source>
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
    <message>
        <source>Некорректно сконфигурирован</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Работа с Кессой лайт</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Работа с фискальным сервером</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; color:#ff0000;&quot;&gt;Внимание!&lt;/span&gt;&lt;/p&gt;&lt;p&gt;&lt;span style=&quot; color:#ff0000;&quot;&gt;Режим &amp;quot;Работа с фискальным сервером&amp;quot; нужен для предоставления доступа клиентам, не умеющим работать напрямую с ФС. Клиентам доступ предоставляется по протоколу Ворн 3.1.&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Настройки связи с ФС</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Кассир</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Пароль кассира</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ид клиента</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Загрузить</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Смена режима работы</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Что-то пошло не  так.
Попробуйте перед применением настроек остановить сервисы</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>фискальным сервером</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>настоящей кессой лайт</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Смена режима прошла успешно.
Теперь Вы будете работать с %1.
Не забудьте проверить настройки и работоспособность системы</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Настройки ядра не получены: настройки связи с ФС не сохранены.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Настройки связи с ФС не записаны в настройки ядра.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Весьма странная ошибка</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка получения настроек к ФС</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Конфигурация драйвера</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Для применения настроек необходимо перезапустить службу. Перезапустить?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Кассир и ид клиента не сохранены в настройках связи с сервером: они действуют до закрытия программы.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>не задан</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>адрес не задан, порт %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1, порт не задан</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Службы кассы и их очередь %1 принадлежат %2: режим работы меняет он.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Режим работы не изменён.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Настройки связи с ФС не загружены: в полях осталось только введённое.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Какой режим выбран, этой учётной записи не видно.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>core::ZunderExternalApi</name>
    <message>
        <source>Another request to the fiscal core is still waiting</source>
        <translation>Фискальное ядро ещё не ответило на предыдущий запрос</translation>
    </message>
    <message>
        <source>The fiscal core is not on the message bus. Check that its service runs.</source>
        <translation>Фискального ядра нет на шине сообщений. Проверьте, что его служба запущена.</translation>
    </message>
    <message>
        <source>The message bus is not reachable. Check that its service runs.</source>
        <translation>Шина сообщений недоступна. Проверьте, что её служба запущена.</translation>
    </message>
    <message>
        <source>The fiscal core did not answer in time. Check that its service runs.</source>
        <translation>Фискальное ядро не ответило вовремя. Проверьте, что его служба запущена.</translation>
    </message>
    <message>
        <source>The fiscal core refused the request (result %1)</source>
        <translation>Фискальное ядро отклонило запрос (результат %1)</translation>
    </message>
    <message>
        <source>The fiscal core gave an unexpected answer</source>
        <translation>Фискальное ядро прислало неожиданный ответ</translation>
    </message>
</context>
</TS>
