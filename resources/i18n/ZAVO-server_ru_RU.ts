<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>main</name>
    <message>
        <source>ZAVO server</source>
        <translation>ЗАВО-сервер</translation>
    </message>
    <message>
        <source>Sports referee server for competitions</source>
        <translation>Сервер спортивного судейства для соревнований</translation>
    </message>
</context>
</TS>
