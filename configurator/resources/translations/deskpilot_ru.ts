<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>BusFailureText</name>
    <message>
        <source>Шина сообщений недоступна: её адрес в переменной RELAYD_ADDRESS задан неверно.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Нет доступа к шине сообщений: пользователь %1 не в группе брокера.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Затем выйдите из системы и войдите снова.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Брокер шины сообщений не принимает пользователя %1: у него нет действующей учётной записи брокера.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Доступ к шине сообщений пользователю %1 даёт администратор компьютера командами sudo %2 %1:%1 и sudo systemctl reload mosquitto.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Шина сообщений недоступна: брокер (служба mosquitto) не запущен.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Нет доступа к шине сообщений: пользователь %1 уже в группе брокера, но этот сеанс начат раньше.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Запустите его: sudo systemctl start mosquitto.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Выйдите из системы и войдите снова.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Шина сообщений недоступна: брокер (служба mosquitto) запущен, но слишком стар и не знает MQTT 5.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Установите mosquitto 1.6 или новее: sudo apt-get install mosquitto.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ConnectStatusWidget</name>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
    <message>
        <source>connected to COM2</source>
        <translation>подключено к COM2</translation>
    </message>
    <message>
        <source>connected to %1</source>
        <translation>подключено к %1</translation>
    </message>
    <message>
        <source>disconnected</source>
        <translation>отключено</translation>
    </message>
</context>
<context>
    <name>FrCfgRoot</name>
    <message>
        <source>Warning</source>
        <translation>Внимание</translation>
    </message>
    <message>
        <source>The application is already running!</source>
        <translation>Приложение уже запущено!</translation>
    </message>
</context>
<context>
    <name>FrRs232SettingsWidget</name>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Инфо</translation>
    </message>
    <message>
        <source>Port settings saved</source>
        <translation>Настройки порта сохранены</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Информация</translation>
    </message>
    <message>
        <source>KKT set to SELECT MODE</source>
        <translation>ККТ переведена в режим выбора</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Внимание</translation>
    </message>
    <message>
        <source>KKT set to SELECT MODE error %1</source>
        <translation>Ошибка перевода ККТ в режим выбора: %1</translation>
    </message>
    <message>
        <source>Port settings could not be saved</source>
        <translation>Не удалось сохранить настройки порта</translation>
    </message>
</context>
<context>
    <name>LinkFailureText</name>
    <message>
        <source>No link to the register (%1): the connection was refused</source>
        <translation>Нет связи с ККТ (%1): в соединении отказано</translation>
    </message>
    <message>
        <source>No link to the register (%1): the address was not found</source>
        <translation>Нет связи с ККТ (%1): адрес не найден</translation>
    </message>
    <message>
        <source>No link to the register (%1): the port does not exist</source>
        <translation>Нет связи с ККТ (%1): порт не найден</translation>
    </message>
    <message>
        <source>No link to the register (%1): the port is busy or may not be opened</source>
        <translation>Нет связи с ККТ (%1): порт занят или недоступен</translation>
    </message>
    <message>
        <source>No link to the register (%1): the register does not answer</source>
        <translation>Нет связи с ККТ (%1): ККТ не отвечает</translation>
    </message>
    <message>
        <source>No link to the register (%1): the register ended the connection</source>
        <translation>Нет связи с ККТ (%1): ККТ разорвала соединение</translation>
    </message>
    <message>
        <source>The link to the register was dropped: the register sends more than the program can take in time</source>
        <translation>Связь с ККТ разорвана: ККТ присылает больше, чем программа успевает принять</translation>
    </message>
    <message>
        <source>No link to the register (%1): the program at that port runs as the account %2, not as the register of this computer; the connection password was not sent to it</source>
        <translation>Нет связи с ККТ (%1): на этом порту работает программа учётной записи %2, а не ККТ этого компьютера; пароль подключения ей не отправлен</translation>
    </message>
    <message>
        <source>No link to the register (%1): the account of the program at that port cannot be known; the connection password was not sent to it</source>
        <translation>Нет связи с ККТ (%1): не удалось узнать, от имени какой учётной записи работает программа на этом порту; пароль подключения ей не отправлен</translation>
    </message>
    <message>
        <source>No link to the register (%1): the connection failed</source>
        <translation>Нет связи с ККТ (%1): соединение не удалось</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Universal configurator KESSA</source>
        <translation>Универсальный конфигуратор КЕССА</translation>
    </message>
    <message>
        <source>Режим программирования</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Сервисный режим</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Режим отчетов</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Фискализация ККТ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Кассовый режим</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Последний чек</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Управление сервисом</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Cashier password&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Пароль кассира&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Пароль кассира</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Установить соединение</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Разорвать соединение</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Доступ к ОФД</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Настройки драйвера</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Состояние</source>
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
        <source>Connected</source>
        <translation>Подключено</translation>
    </message>
    <message>
        <source>Экспорт настроек</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Импорт настроек</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Папка настроек</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Внимание</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Изменения не записаны (%1). Закрыть программу? Изменения будут потеряны.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ProfileOwnerNotice</name>
    <message>
        <source>Затем выйдите из системы и войдите снова.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Настройки кассы и журнал в папке %1 доступны только ему.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Нет доступа к шине сообщений: папка настроек принадлежит %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>администратору компьютера (root)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>пользователю %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RS232SettingsWidget</name>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Порт</translation>
    </message>
    <message>
        <source>Baudrate</source>
        <translation>Скорость</translation>
    </message>
    <message>
        <source>Parity</source>
        <translation>Чётность</translation>
    </message>
    <message>
        <source>Flow control</source>
        <translation>Управление потоком</translation>
    </message>
    <message>
        <source>Data bits</source>
        <translation>Биты данных</translation>
    </message>
    <message>
        <source>Stop bits</source>
        <translation>Стоп-биты</translation>
    </message>
</context>
<context>
    <name>RequestFailureText</name>
    <message>
        <source>Фискальное ядро отказало: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ответ фискального ядра не удалось прочитать; подробности записаны в журнал конфигуратора.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Фискального ядра нет на шине сообщений: его служба не запущена или перезапускается. Проверьте, что службы запущены.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Предыдущий запрос к фискальному ядру ещё не завершён.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Шина сообщений не ответила вовремя; подробности записаны в журнал конфигуратора.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Шина сообщений недоступна; подробности записаны в журнал конфигуратора.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Фискальное ядро не ответило вовремя: проверьте, что службы запущены.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Затем нажмите &quot;%1&quot; ещё раз.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TextEditDialog</name>
    <message>
        <source>Information</source>
        <translation>Информация</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Закрыть</translation>
    </message>
</context>
<context>
    <name>TypedEdits</name>
    <message>
        <source>Внимание</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Изменения не записаны (%1). Загрузить заново? Изменения будут потеряны.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WaitMessageWidget</name>
    <message>
        <source>Message widget</source>
        <translation>Сообщение</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
