<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>Main</name>
    <message>
        <location filename="../Main.ui" line="21"/>
        <source>Printer:</source>
        <translation>プリンタ:</translation>
    </message>
    <message>
        <location filename="../Main.ui" line="35"/>
        <source>The printer Tessel works with</source>
        <translation>Tessel が操作するプリンタ</translation>
    </message>
    <message>
        <location filename="../Main.ui" line="42"/>
        <source>&amp;Choose Printer…</source>
        <translation>プリンタを選択(&amp;C)…</translation>
    </message>
    <message>
        <location filename="../Main.ui" line="49"/>
        <source>Free space:</source>
        <translation>空き容量:</translation>
    </message>
    <message>
        <location filename="../Main.ui" line="58"/>
        <source>Free space on the printer</source>
        <translation>プリンタの空き容量</translation>
    </message>
    <message>
        <location filename="../Main.ui" line="64"/>
        <source>Show:</source>
        <translation>表示:</translation>
    </message>
    <message>
        <location filename="../Main.ui" line="74"/>
        <source>&amp;RGB source</source>
        <translation>RGB ソース(&amp;R)</translation>
    </message>
    <message>
        <location filename="../Main.ui" line="82"/>
        <source>&amp;Printer</source>
        <translation>プリンタ(&amp;P)</translation>
    </message>
    <message>
        <location filename="../Main.ui" line="90"/>
        <source>CMYK &amp;simulation</source>
        <translation>CMYK シミュレーション(&amp;S)</translation>
    </message>
    <message>
        <location filename="../Main.ui" line="98"/>
        <source>CMYK device &amp;link</source>
        <translation>CMYK デバイスリンク(&amp;L)</translation>
    </message>
    <message>
        <location filename="../Main.ui" line="132"/>
        <source>Profiles stored on the printer</source>
        <translation>プリンタに保存されたプロファイル</translation>
    </message>
    <message>
        <location filename="../Main.ui" line="142"/>
        <source>Help</source>
        <translation>ヘルプ</translation>
    </message>
    <message>
        <source>Help (F1)</source>
        <translation>ヘルプ (F1)</translation>
    </message>
    <message>
        <location filename="../Main.ui" line="157"/>
        <source>Refresh</source>
        <translation>更新</translation>
    </message>
    <message>
        <source>Refresh (F5)</source>
        <translation>最新の情報に更新 (F5)</translation>
    </message>
    <message>
        <location filename="../Main.ui" line="167"/>
        <source>&amp;Delete</source>
        <translation>削除(&amp;D)</translation>
    </message>
    <message>
        <location filename="../Main.ui" line="176"/>
        <source>&amp;Add Profile…</source>
        <translation>プロファイルを追加(&amp;A)…</translation>
    </message>
</context>
</TS>
