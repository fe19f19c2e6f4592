<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>Horizontal</name>
    <message>
        <location filename="../EditProfileAttributes.ui" line="6"/>
        <source>Profile Settings</source>
        <translation>プロファイルの設定</translation>
    </message>
    <message>
        <location filename="../EditProfileAttributes.ui" line="13"/>
        <source>Profile file</source>
        <translation>プロファイルファイル</translation>
    </message>
    <message>
        <location filename="../EditProfileAttributes.ui" line="17"/>
        <source>File name:</source>
        <translation>ファイル名:</translation>
    </message>
    <message>
        <location filename="../EditProfileAttributes.ui" line="23"/>
        <source>Created:</source>
        <translation>作成日:</translation>
    </message>
    <message>
        <location filename="../EditProfileAttributes.ui" line="29"/>
        <source>Description:</source>
        <translation>説明:</translation>
    </message>
    <message>
        <location filename="../EditProfileAttributes.ui" line="35"/>
        <source>Copyright:</source>
        <translation>著作権:</translation>
    </message>
    <message>
        <location filename="../EditProfileAttributes.ui" line="41"/>
        <source>Colour space:</source>
        <translation>カラースペース:</translation>
    </message>
    <message>
        <location filename="../EditProfileAttributes.ui" line="47"/>
        <source>Device class:</source>
        <translation>デバイスクラス:</translation>
    </message>
    <message>
        <location filename="../EditProfileAttributes.ui" line="53"/>
        <source>Size:</source>
        <translation>サイズ:</translation>
    </message>
    <message>
        <location filename="../EditProfileAttributes.ui" line="66"/>
        <source>On the printer</source>
        <translation>プリンタ側の設定</translation>
    </message>
    <message>
        <location filename="../EditProfileAttributes.ui" line="70"/>
        <source>Printer:</source>
        <translation>プリンタ:</translation>
    </message>
    <message>
        <location filename="../EditProfileAttributes.ui" line="78"/>
        <source>Chan&amp;ge…</source>
        <translation>変更(&amp;G)…</translation>
    </message>
    <message>
        <location filename="../EditProfileAttributes.ui" line="83"/>
        <source>&amp;Kind:</source>
        <translation>種類(&amp;K):</translation>
    </message>
    <message>
        <location filename="../EditProfileAttributes.ui" line="86"/>
        <source>Kind</source>
        <translation>種類</translation>
    </message>
    <message>
        <location filename="../EditProfileAttributes.ui" line="89"/>
        <source>&amp;Number:</source>
        <translation>番号(&amp;N):</translation>
    </message>
    <message>
        <location filename="../EditProfileAttributes.ui" line="140"/>
        <source>&amp;Comment:</source>
        <translation>コメント(&amp;C):</translation>
    </message>
    <message>
        <location filename="../EditProfileAttributes.ui" line="143"/>
        <source>Comment</source>
        <translation>コメント</translation>
    </message>
    <message>
        <location filename="../EditProfileAttributes.ui" line="153"/>
        <source>&amp;Help</source>
        <translation>ヘルプ(&amp;H)</translation>
    </message>
</context>
</TS>
