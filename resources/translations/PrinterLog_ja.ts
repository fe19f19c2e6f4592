<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>PrinterLog</name>
    <message>
        <location filename="../PrinterLog.ui" line="8"/>
        <source>Printer Log</source>
        <translation>プリンタのログ</translation>
    </message>
    <message>
        <location filename="../PrinterLog.ui" line="11"/>
        <source>Printer exchanges</source>
        <translation>プリンタとのやり取り</translation>
    </message>
    <message>
        <location filename="../PrinterLog.ui" line="19"/>
        <source>C&amp;lear</source>
        <translation>消去(&amp;L)</translation>
    </message>
    <message>
        <location filename="../PrinterLog.ui" line="22"/>
        <source>&amp;Save…</source>
        <translation>保存(&amp;S)…</translation>
    </message>
</context>
</TS>
