<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>Picker</name>
    <message>
        <location filename="../Chooser.ui" line="9"/>
        <source>Choose a Printer</source>
        <translation>プリンタを選択</translation>
    </message>
    <message>
        <location filename="../Chooser.ui" line="27"/>
        <source>&amp;Printers that answered on the local network:</source>
        <translation>ローカルネットワークで応答したプリンタ(&amp;P):</translation>
    </message>
    <message>
        <location filename="../Chooser.ui" line="37"/>
        <source>Printers on the network</source>
        <translation>ネットワーク上のプリンタ</translation>
    </message>
    <message>
        <location filename="../Chooser.ui" line="53"/>
        <source>&amp;Address:</source>
        <translation>アドレス(&amp;A):</translation>
    </message>
    <message>
        <location filename="../Chooser.ui" line="61"/>
        <source>Printer address</source>
        <translation>プリンタのアドレス</translation>
    </message>
    <message>
        <location filename="../Chooser.ui" line="62"/>
        <source>Host name, IPv4 or IPv6 address</source>
        <translation>ホスト名、IPv4 または IPv6 アドレス</translation>
    </message>
    <message>
        <location filename="../Chooser.ui" line="76"/>
        <source>P&amp;rinters connected by USB:</source>
        <translation>USB で接続されたプリンタ(&amp;R):</translation>
    </message>
    <message>
        <location filename="../Chooser.ui" line="86"/>
        <source>Printers on USB</source>
        <translation>USB 接続のプリンタ</translation>
    </message>
    <message>
        <source>How the printer is connected</source>
        <translation>プリンタの接続方法</translation>
    </message>
</context>
</TS>
