<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>EditComment</name>
    <message>
        <location filename="../EditComment.ui" line="7"/>
        <source>Edit Comment</source>
        <translation>コメントの編集</translation>
    </message>
    <message>
        <location filename="../EditComment.ui" line="13"/>
        <source>Profile:</source>
        <translation>プロファイル:</translation>
    </message>
    <message>
        <location filename="../EditComment.ui" line="19"/>
        <source>&amp;Comment:</source>
        <translation>コメント(&amp;C):</translation>
    </message>
    <message>
        <location filename="../EditComment.ui" line="22"/>
        <source>Comment</source>
        <translation>コメント</translation>
    </message>
</context>
</TS>
