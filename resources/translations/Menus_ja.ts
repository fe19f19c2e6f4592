<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>MainMenuX</name>
    <message>
        <location filename="../Menus.ui" line="9"/>
        <source>Menu bar</source>
        <translation>メニューバー</translation>
    </message>
    <message>
        <location filename="../Menus.ui" line="13"/>
        <source>&amp;File</source>
        <translation>ファイル(&amp;F)</translation>
    </message>
    <message>
        <location filename="../Menus.ui" line="25"/>
        <source>&amp;Edit</source>
        <translation>編集(&amp;E)</translation>
    </message>
    <message>
        <location filename="../Menus.ui" line="34"/>
        <source>&amp;View</source>
        <translation>表示(&amp;V)</translation>
    </message>
    <message>
        <location filename="../Menus.ui" line="40"/>
        <source>&amp;Window</source>
        <translation>ウインドウ(&amp;W)</translation>
    </message>
    <message>
        <location filename="../Menus.ui" line="46"/>
        <source>&amp;Help</source>
        <translation>ヘルプ(&amp;H)</translation>
    </message>
    <message>
        <location filename="../Menus.ui" line="59"/>
        <source>&amp;Add Profile…</source>
        <translation>プロファイルを追加(&amp;A)…</translation>
    </message>
    <message>
        <source>Add &amp;Profiles…</source>
        <translation>複数のプロファイルを追加(&amp;P)…</translation>
    </message>
    <message>
        <source>Edit &amp;Comment…</source>
        <translation>コメントを編集(&amp;C)…</translation>
    </message>
    <message>
        <source>Printer &amp;Log</source>
        <translation>プリンタのログ(&amp;L)</translation>
    </message>
    <message>
        <location filename="../Menus.ui" line="71"/>
        <source>&amp;Delete Profile</source>
        <translation>プロファイルを削除(&amp;D)</translation>
    </message>
    <message>
        <source>&amp;Export Profile…</source>
        <translation>プロファイルを書き出す(&amp;E)…</translation>
    </message>
    <message>
        <source>&amp;Back Up Printer…</source>
        <translation>プリンタをバックアップ(&amp;B)…</translation>
    </message>
    <message>
        <source>&amp;Restore…</source>
        <translation>バックアップから復元(&amp;R)…</translation>
    </message>
    <message>
        <source>S&amp;ync with Folder…</source>
        <translation>フォルダと同期(&amp;Y)…</translation>
    </message>
    <message>
        <location filename="../Menus.ui" line="83"/>
        <source>Choose &amp;Printer…</source>
        <translation>プリンタを選択(&amp;P)…</translation>
    </message>
    <message>
        <location filename="../Menus.ui" line="95"/>
        <source>&amp;Close</source>
        <translation>閉じる(&amp;C)</translation>
    </message>
    <message>
        <location filename="../Menus.ui" line="107"/>
        <source>&amp;Quit</source>
        <translation>終了(&amp;Q)</translation>
    </message>
    <message>
        <location filename="../Menus.ui" line="119"/>
        <source>Pre&amp;ferences…</source>
        <translation>設定(&amp;F)…</translation>
    </message>
    <message>
        <location filename="../Menus.ui" line="134"/>
        <source>&amp;Refresh</source>
        <translation>更新(&amp;R)</translation>
    </message>
    <message>
        <location filename="../Menus.ui" line="146"/>
        <source>&amp;Minimise</source>
        <translation>しまう(&amp;M)</translation>
    </message>
    <message>
        <location filename="../Menus.ui" line="154"/>
        <source>Tessel &amp;Help</source>
        <translation>Tessel ヘルプ(&amp;H)</translation>
    </message>
    <message>
        <location filename="../Menus.ui" line="166"/>
        <source>&amp;About Tessel</source>
        <translation>Tessel について(&amp;A)</translation>
    </message>
</context>
</TS>
