<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
    <context>
        <name>QDialog</name>
        <message>
            <source>OK</source>
            <translation>OK</translation>
        </message>
        <message>
            <source>キャンセル</source>
            <translation>Cancel</translation>
        </message>
    </context>
    <context>
        <name>TQAboutNetworkWindowController</name>
        <message>
            <source>ネットワークについて</source>
            <translation>About the Network</translation>
        </message>
    </context>
    <context>
        <name>TQAboutVelmoraWindowController</name>
        <message>
            <source>ヴェルモラについて</source>
            <translation>About Velmora</translation>
        </message>
        <message>
            <source>ヴェルモラ for Linux</source>
            <translation>Velmora for Linux</translation>
        </message>
        <message>
            <source>バージョン %1</source>
            <translation>Version %1</translation>
        </message>
        <message>
            <source>ヴェルモラ本体のディスクを無線LANのメンバーで共有するソフトウェアです。</source>
            <translation>Shares the Velmora device's disk with the members of its wireless LAN.</translation>
        </message>
        <message>
            <source>GNU 一般公衆利用許諾書 バージョン 3 以降 (GPL-3.0-or-later) の下で配布されます。無保証です。</source>
            <translation>Distributed under the GNU General Public License, version 3 or later (GPL-3.0-or-later), without any warranty.</translation>
        </message>
        <message>
            <source>アップデートの確認</source>
            <translation>Check for Updates</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>OK</translation>
        </message>
    </context>
    <context>
        <name>TQAccountSettingWindowController</name>
        <message>
            <source>アカウント設定</source>
            <translation>Account Settings</translation>
        </message>
        <message>
            <source>ほかのメンバーに表示されるユーザー名を設定してください。
ユーザー名はあとから「設定」メニューで変更できます。</source>
            <translation>Set the user name the other members see.
You can change it later in the Settings menu.</translation>
        </message>
        <message>
            <source>ユーザー名：</source>
            <translation>User name:</translation>
        </message>
        <message>
            <source>変更...</source>
            <translation>Change...</translation>
        </message>
        <message>
            <source>タブの色：</source>
            <translation>Tab colour:</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>OK</translation>
        </message>
        <message>
            <source>キャンセル</source>
            <translation>Cancel</translation>
        </message>
    </context>
    <context>
        <name>TQApplicationChooser</name>
        <message>
            <source>アプリケーションを選択</source>
            <translation>Choose Application</translation>
        </message>
        <message>
            <source>書類"%1"を開くアプリケーションを選択します。</source>
            <translation>Choose an application to open the document "%1".</translation>
        </message>
        <message>
            <source>開く</source>
            <translation>Open</translation>
        </message>
        <message>
            <source>キャンセル</source>
            <translation>Cancel</translation>
        </message>
    </context>
    <context>
        <name>TQBadgeTray</name>
        <message>
            <source>ヴェルモラ</source>
            <translation>Velmora</translation>
        </message>
        <message>
            <source>%1（未読メッセージ %2 件）</source>
            <translation>%1 (%2 unread messages)</translation>
        </message>
        <message>
            <source>%1（未読 %2 件）</source>
            <translation>%1 (%2 unread)</translation>
        </message>
        <message>
            <source>ほかに %1 件の会話</source>
            <translation>%1 more conversations</translation>
        </message>
        <message>
            <source>ヴェルモラを表示</source>
            <translation>Show Velmora</translation>
        </message>
    </context>
    <context>
        <name>TQBoxDeletion</name>
        <message>
            <source>ボックス「%1」を削除すると、そのフォルダも削除されます。
削除してもよろしいですか？</source>
            <translation>Deleting the box &quot;%1&quot; also deletes its folder.
Are you sure you want to delete it?</translation>
        </message>
        <message numerus="yes">
            <source>ボックス「%1」を削除すると、そのフォルダと中にある %n 個以上の項目もすべて削除されます。
削除してもよろしいですか？</source>
            <translation>
                <numerusform>Deleting the box &quot;%1&quot; also deletes its folder and the %n or more items in it.
Are you sure you want to delete it?</numerusform>
                <numerusform>Deleting the box &quot;%1&quot; also deletes its folder and the %n or more items in it.
Are you sure you want to delete it?</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>ボックス「%1」を削除すると、そのフォルダと中にある %n 個の項目もすべて削除されます。
削除してもよろしいですか？</source>
            <translation>
                <numerusform>Deleting the box &quot;%1&quot; also deletes its folder and the %n item in it.
Are you sure you want to delete it?</numerusform>
                <numerusform>Deleting the box &quot;%1&quot; also deletes its folder and the %n items in it.
Are you sure you want to delete it?</numerusform>
            </translation>
        </message>
    </context>
    <context>
        <name>TQBoxBarModel</name>
        <message>
            <source>%1：%2</source>
            <translation>%1: %2</translation>
        </message>
        <message>
            <source>公開中</source>
            <translation>Published</translation>
        </message>
        <message>
            <source>非公開</source>
            <translation>Not published</translation>
        </message>
        <message>
            <source>受信専用ボックス</source>
            <translation>Receive-only box</translation>
        </message>
    </context>
    <context>
        <name>TQBoxNameChangeWindowController</name>
        <message>
            <source>ボックス名変更</source>
            <translation>Rename Box</translation>
        </message>
        <message>
            <source>現在のボックス名：</source>
            <translation>Current box name:</translation>
        </message>
        <message>
            <source>新しいボックス名：</source>
            <translation>New box name:</translation>
        </message>
        <message>
            <source>ボックス名を入力してください</source>
            <translation>Please enter a box name.</translation>
        </message>
        <message>
            <source>既に同じボックス名が存在します。</source>
            <translation>A box with this name already exists.</translation>
        </message>
        <message>
            <source>ボックス名に使えない文字（%1）が含まれています。</source>
            <translation>A box name cannot contain these characters: %1</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>OK</translation>
        </message>
    </context>
    <context>
        <name>TQChannelSettingWindowController</name>
        <message>
            <source>チャンネル設定</source>
            <translation>Channel Setting</translation>
        </message>
        <message>
            <source>マイネットで使う無線のチャンネルを選んでください。</source>
            <translation>Choose the radio channel of My Network.</translation>
        </message>
        <message>
            <source>自動</source>
            <translation>Automatic</translation>
        </message>
        <message>
            <source>チャンネル %1</source>
            <translation>Channel %1</translation>
        </message>
        <message>
            <source>チャンネル：</source>
            <translation>Channel:</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>OK</translation>
        </message>
        <message>
            <source>キャンセル</source>
            <translation>Cancel</translation>
        </message>
    </context>
    <context>
        <name>TQClientSoftStartUpWindowController</name>
        <message>
            <source>ヴェルモラ　クライアントソフト</source>
            <translation>Velmora Client Software</translation>
        </message>
        <message>
            <source>ヴェルモラ本体が接続されていないため、「クライアントソフト」として起動します。
「サーバーソフト」として起動するには、ヴェルモラ本体をさしてから
アプリを起動しなおしてください。</source>
            <translation>No Velmora device is attached, so the software starts as the client software.
To start it as the server software, plug in the Velmora device
and start the application again.</translation>
        </message>
        <message>
            <source>今後このメッセージを表示しない</source>
            <translation>Do not show this message again</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>OK</translation>
        </message>
    </context>
    <context>
        <name>TQConnectCutOffWindow</name>
        <message>
            <source>キャンセル</source>
            <translation>Cancel</translation>
        </message>
    </context>
    <context>
        <name>TQCopyingWindowController</name>
        <message>
            <source>移動</source>
            <translation>Move</translation>
        </message>
        <message>
            <source>コピー</source>
            <translation>Copy</translation>
        </message>
        <message>
            <source>キャンセル</source>
            <translation>Cancel</translation>
        </message>
        <message>
            <source>合計 %1／空き %2</source>
            <translation>Total %1 / free %2</translation>
        </message>
        <message>
            <source>コピーする項目の合計 %1 が、コピー先の空き容量 %2 を超えています。</source>
            <translation>The items to copy total %1, more than the %2 free at the destination.</translation>
        </message>
        <message>
            <source>エラー</source>
            <translation>Error</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>OK</translation>
        </message>
        <message>
            <source>コピー中：%1</source>
            <translation>Copying: %1</translation>
        </message>
        <message>
            <source>移動中：%1</source>
            <translation>Moving: %1</translation>
        </message>
        <message>
            <source>%1/秒</source>
            <translation>%1/s</translation>
        </message>
    </context>
    <context>
        <name>TQDeliveryLedger</name>
        <message>
            <source>%1 / %2 人に配信済み</source>
            <translation>delivered to %1 of %2</translation>
        </message>
        <message>
            <source>%1 を待っています</source>
            <translation>waiting for %1</translation>
        </message>
        <message>
            <source>%1 に届けられませんでした</source>
            <translation>refused by %1</translation>
        </message>
        <message>
            <source>%1 への配信を中止しました</source>
            <translation>given up for %1</translation>
        </message>
        <message>
            <source>、</source>
            <translation>, </translation>
        </message>
        <message>
            <source>；</source>
            <translation>; </translation>
        </message>
        <message>
            <source>メッセージ</source>
            <translation>message</translation>
        </message>
        <message>
            <source>一斉送信の通知</source>
            <translation>multicast notice</translation>
        </message>
    </context>
    <context>
        <name>TQDeliveryWindow</name>
        <message>
            <source>配信済み</source>
            <translation>Delivered</translation>
        </message>
        <message>
            <source>待機中</source>
            <translation>Waiting</translation>
        </message>
        <message>
            <source>失敗</source>
            <translation>Failed</translation>
        </message>
        <message>
            <source>中止</source>
            <translation>Given up</translation>
        </message>
        <message>
            <source>配信状況</source>
            <translation>Deliveries</translation>
        </message>
        <message>
            <source>宛先</source>
            <translation>To</translation>
        </message>
        <message>
            <source>内容</source>
            <translation>Content</translation>
        </message>
        <message>
            <source>状態</source>
            <translation>State</translation>
        </message>
        <message>
            <source>日時</source>
            <translation>Date</translation>
        </message>
        <message>
            <source>理由</source>
            <translation>Reason</translation>
        </message>
        <message>
            <source>再試行</source>
            <translation>Retry</translation>
        </message>
        <message>
            <source>閉じる</source>
            <translation>Close</translation>
        </message>
        <message>
            <source>一斉送信: %1 ファイル</source>
            <translation>Multicast: %1 file(s)</translation>
        </message>
        <message>
            <source>メッセージ</source>
            <translation>Message</translation>
        </message>
        <message>
            <source>通知</source>
            <translation>Notice</translation>
        </message>
        <message>
            <source>すべて配信済みです。</source>
            <translation>Everything has been delivered.</translation>
        </message>
        <message>
            <source>%1 件の配信が残っています。</source>
            <translation>Deliveries still pending: %1.</translation>
        </message>
    </context>
    <context>
        <name>TQDesktopNotifier</name>
        <message>
            <source>%1 からのメッセージ</source>
            <translation>Message from %1</translation>
        </message>
        <message>
            <source>開く</source>
            <translation>Open</translation>
        </message>
    </context>
    <context>
        <name>TQOpenedDocuments</name>
        <message>
            <source>書類の保存</source>
            <translation>Save Document</translation>
        </message>
        <message>
            <source>&quot;%1&quot;が変更されました。メンバー「%2」に保存しますか？</source>
            <translation>&quot;%1&quot; has changed. Save it to the member &quot;%2&quot;?</translation>
        </message>
        <message>
            <source>置き換える</source>
            <translation>Replace</translation>
        </message>
        <message>
            <source>両方残す</source>
            <translation>Keep Both</translation>
        </message>
        <message>
            <source>保存しない</source>
            <translation>Don&apos;t Save</translation>
        </message>
        <message>
            <source>「両方残す」を選ぶと、メンバーの元の書類はそのままで、変更した書類が別の名前で保存されます。</source>
            <translation>&quot;Keep Both&quot; leaves the member&apos;s document as it is and saves yours under another name.</translation>
        </message>
        <message>
            <source>エラー</source>
            <translation>Error</translation>
        </message>
        <message>
            <source>&quot;%1&quot;をメンバーに保存できませんでした。</source>
            <translation>&quot;%1&quot; could not be saved to the member.</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>OK</translation>
        </message>
        <message>
            <source>&quot;%1&quot;は、開いた後にメンバー側で変更されています。</source>
            <translation>&quot;%1&quot; has been changed on the member since you opened it.</translation>
        </message>
        <message>
            <source>&quot;%1&quot;は、開いた後にメンバー側で削除または移動されています。</source>
            <translation>&quot;%1&quot; has been deleted or moved on the member since you opened it.</translation>
        </message>
        <message>
            <source>「置き換える」を選ぶと、メンバー側の変更は失われます。</source>
            <translation>&quot;Replace&quot; loses the changes made on the member.</translation>
        </message>
        <message>
            <source>%1（%2）</source>
            <translation>%1 (%2)</translation>
        </message>
        <message>
            <source>終了</source>
            <translation>Quit</translation>
        </message>
        <message>
            <source>次の書類は変更されていますが、メンバーに保存されていません。
%1</source>
            <translation>These documents have changed but are not saved to their members:
%1</translation>
        </message>
        <message>
            <source>保存して終了</source>
            <translation>Save and Quit</translation>
        </message>
        <message>
            <source>保存せずに終了</source>
            <translation>Quit Without Saving</translation>
        </message>
        <message>
            <source>キャンセル</source>
            <translation>Cancel</translation>
        </message>
        <message>
            <source>保存せずに終了すると、変更は失われます。</source>
            <translation>Quitting without saving loses the changes.</translation>
        </message>
        <message>
            <source>メンバーに保存できなかった書類があるため、終了を取り消しました。</source>
            <translation>Some documents could not be saved to their members, so the quit was cancelled.</translation>
        </message>
    </context>
    <context>
        <name>TQExplorerViewController</name>
        <message>
            <source>名称未設定フォルダ</source>
            <translation>untitled folder</translation>
        </message>
        <message>
            <source>"%1"を削除してもよろしいですか？</source>
            <translation>Are you sure you want to delete "%1"?</translation>
        </message>
        <message>
            <source>%1 個の項目を削除してもよろしいですか？</source>
            <translation>Are you sure you want to delete %1 items?</translation>
        </message>
        <message>
            <source>データの削除</source>
            <translation>Delete Data</translation>
        </message>
        <message>
            <source>キャンセル</source>
            <translation>Cancel</translation>
        </message>
        <message>
            <source>削除</source>
            <translation>Delete</translation>
        </message>
        <message>
            <source>この項目はすぐに削除されます。この操作は取り消せません。</source>
            <translation>The item will be deleted immediately. This cannot be undone.</translation>
        </message>
        <message>
            <source>ボックス削除の確認</source>
            <translation>Delete Box</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>OK</translation>
        </message>
        <message>
            <source>公開する</source>
            <translation>Publish</translation>
        </message>
        <message>
            <source>公開しない</source>
            <translation>Unpublish</translation>
        </message>
        <message>
            <source>名前を変更</source>
            <translation>Rename</translation>
        </message>
        <message>
            <source>開く</source>
            <translation>Open</translation>
        </message>
        <message>
            <source>再読み込み</source>
            <translation>Reload</translation>
        </message>
        <message>
            <source>ボックス名非表示</source>
            <translation>Hide box names</translation>
        </message>
        <message>
            <source>戻る</source>
            <translation>Back</translation>
        </message>
        <message>
            <source>進む</source>
            <translation>Forward</translation>
        </message>
        <message>
            <source>上の階層へ</source>
            <translation>Up</translation>
        </message>
        <message>
            <source>アイコン</source>
            <translation>Icons</translation>
        </message>
        <message>
            <source>リスト</source>
            <translation>List</translation>
        </message>
        <message>
            <source>検索</source>
            <translation>Search</translation>
        </message>
        <message>
            <source>新規作成</source>
            <translation>New</translation>
        </message>
        <message>
            <source>メンバーを選択してください。
「設定」メニューの「メンバーリスト」から選べます。</source>
            <translation>Choose a member.
Use Member List in the Settings menu.</translation>
        </message>
        <message>
            <source>読み込み中...</source>
            <translation>Loading...</translation>
        </message>
        <message>
            <source>ボックス名表示</source>
            <translation>Show box names</translation>
        </message>
        <message>
            <source>検索結果：（%1）</source>
            <translation>Search Results: (%1)</translation>
        </message>
        <message>
            <source>検索中...</source>
            <translation>Searching...</translation>
        </message>
    </context>
    <context>
        <name>TQFileItemModel</name>
        <message>
            <source>名前</source>
            <translation>Name</translation>
        </message>
        <message>
            <source>変更日</source>
            <translation>Date Modified</translation>
        </message>
        <message>
            <source>サイズ</source>
            <translation>Size</translation>
        </message>
        <message>
            <source>種類</source>
            <translation>Kind</translation>
        </message>
        <message>
            <source>場所</source>
            <translation>Folder</translation>
        </message>
    </context>
    <context>
        <name>TQFormattingWindowController</name>
        <message>
            <source>フォーマット</source>
            <translation>Format</translation>
        </message>
        <message>
            <source>フォーマット中です。しばらくお待ちください。</source>
            <translation>Formatting. Please wait.</translation>
        </message>
    </context>
    <context>
        <name>TQFreeSpaceConfirmWindowController</name>
        <message>
            <source>空き容量の確認</source>
            <translation>Free Space</translation>
        </message>
        <message>
            <source>容量：</source>
            <translation>Capacity:</translation>
        </message>
        <message>
            <source>使用領域：</source>
            <translation>Used:</translation>
        </message>
        <message>
            <source>空き領域：</source>
            <translation>Free:</translation>
        </message>
        <message>
            <source>空き</source>
            <translation>free</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>OK</translation>
        </message>
    </context>
    <context>
        <name>TQGetInfoWindowController</name>
        <message>
            <source>%1の情報</source>
            <translation>%1 Info</translation>
        </message>
        <message>
            <source>変更日：%1</source>
            <translation>Modified: %1</translation>
        </message>
        <message>
            <source>一般情報：</source>
            <translation>General:</translation>
        </message>
        <message>
            <source>　種類：</source>
            <translation>Kind:</translation>
        </message>
        <message>
            <source>サイズ：</source>
            <translation>Size:</translation>
        </message>
        <message>
            <source>　場所：</source>
            <translation>Where:</translation>
        </message>
        <message>
            <source>作成日：</source>
            <translation>Created:</translation>
        </message>
        <message>
            <source>変更日：</source>
            <translation>Modified:</translation>
        </message>
        <message>
            <source>%1 バイト（%2）、%3 項目の合計</source>
            <translation>%1 bytes (%2), %3 items in total</translation>
        </message>
    </context>
    <context>
        <name>TQMainWindowController</name>
        <message>
            <source>ヴェルモラ</source>
            <translation>Velmora</translation>
        </message>
        <message>
            <source>ファイル</source>
            <translation>File</translation>
        </message>
        <message>
            <source>新規フォルダ</source>
            <translation>New Folder</translation>
        </message>
        <message>
            <source>エイリアスを作成</source>
            <translation>Make Alias</translation>
        </message>
        <message>
            <source>新規ボックス</source>
            <translation>New Box</translation>
        </message>
        <message>
            <source>開く</source>
            <translation>Open</translation>
        </message>
        <message>
            <source>このアプリケーションで開く...</source>
            <translation>Open With...</translation>
        </message>
        <message>
            <source>削除</source>
            <translation>Delete</translation>
        </message>
        <message>
            <source>名前を変更</source>
            <translation>Rename</translation>
        </message>
        <message>
            <source>情報を見る</source>
            <translation>Get Info</translation>
        </message>
        <message>
            <source>ヴェルモラを取り出して終了</source>
            <translation>Remove the Device and Quit</translation>
        </message>
        <message>
            <source>終了</source>
            <translation>Quit</translation>
        </message>
        <message>
            <source>編集</source>
            <translation>Edit</translation>
        </message>
        <message>
            <source>切り取り</source>
            <translation>Cut</translation>
        </message>
        <message>
            <source>コピー</source>
            <translation>Copy</translation>
        </message>
        <message>
            <source>貼り付け</source>
            <translation>Paste</translation>
        </message>
        <message>
            <source>エイリアスとして貼り付け</source>
            <translation>Paste as Alias</translation>
        </message>
        <message>
            <source>すべてを選択</source>
            <translation>Select All</translation>
        </message>
        <message>
            <source>選択を反転</source>
            <translation>Invert Selection</translation>
        </message>
        <message>
            <source>表示</source>
            <translation>View</translation>
        </message>
        <message>
            <source>アイコン</source>
            <translation>Icons</translation>
        </message>
        <message>
            <source>リスト</source>
            <translation>List</translation>
        </message>
        <message>
            <source>並び順</source>
            <translation>Sort By</translation>
        </message>
        <message>
            <source>名前</source>
            <translation>Name</translation>
        </message>
        <message>
            <source>変更日</source>
            <translation>Date Modified</translation>
        </message>
        <message>
            <source>サイズ</source>
            <translation>Size</translation>
        </message>
        <message>
            <source>種類</source>
            <translation>Kind</translation>
        </message>
        <message>
            <source>昇順</source>
            <translation>Ascending</translation>
        </message>
        <message>
            <source>降順</source>
            <translation>Descending</translation>
        </message>
        <message>
            <source>フォルダを先に表示</source>
            <translation>Folders First</translation>
        </message>
        <message>
            <source>戻る</source>
            <translation>Back</translation>
        </message>
        <message>
            <source>進む</source>
            <translation>Forward</translation>
        </message>
        <message>
            <source>上の階層へ</source>
            <translation>Enclosing Folder</translation>
        </message>
        <message>
            <source>再読み込み</source>
            <translation>Reload</translation>
        </message>
        <message>
            <source>すべてのタブを再読み込み</source>
            <translation>Reload All Tabs</translation>
        </message>
        <message>
            <source>タブの表示数</source>
            <translation>Panes Shown</translation>
        </message>
        <message>
            <source>1画面</source>
            <translation>One Pane</translation>
        </message>
        <message>
            <source>2画面</source>
            <translation>Two Panes</translation>
        </message>
        <message>
            <source>3画面</source>
            <translation>Three Panes</translation>
        </message>
        <message>
            <source>タブの並び替え...</source>
            <translation>Tab Order...</translation>
        </message>
        <message>
            <source>タブ表示切替</source>
            <translation>Switch Pane Layout</translation>
        </message>
        <message>
            <source>最初のタブ</source>
            <translation>First Tab</translation>
        </message>
        <message>
            <source>前のタブ</source>
            <translation>Previous Tab</translation>
        </message>
        <message>
            <source>次のタブ</source>
            <translation>Next Tab</translation>
        </message>
        <message>
            <source>最後のタブ</source>
            <translation>Last Tab</translation>
        </message>
        <message>
            <source>ツールバーを表示</source>
            <translation>Show Toolbar</translation>
        </message>
        <message>
            <source>ステータスバーを表示</source>
            <translation>Show Status Bar</translation>
        </message>
        <message>
            <source>ツール</source>
            <translation>Tools</translation>
        </message>
        <message>
            <source>ネットワーク設定...</source>
            <translation>Network Settings...</translation>
        </message>
        <message>
            <source>公開するボックスの選択...</source>
            <translation>Published Boxes...</translation>
        </message>
        <message>
            <source>データ一斉送信...</source>
            <translation>Send to Several Members...</translation>
        </message>
        <message>
            <source>空き容量の確認...</source>
            <translation>Free Space...</translation>
        </message>
        <message>
            <source>フォーマット...</source>
            <translation>Format...</translation>
        </message>
        <message>
            <source>設定</source>
            <translation>Settings</translation>
        </message>
        <message>
            <source>アカウント設定...</source>
            <translation>Account Settings...</translation>
        </message>
        <message>
            <source>メンバーリスト...</source>
            <translation>Member List...</translation>
        </message>
        <message>
            <source>チャンネル設定...</source>
            <translation>Channel Settings...</translation>
        </message>
        <message>
            <source>ヘルプ</source>
            <translation>Help</translation>
        </message>
        <message>
            <source>ネットワークについて</source>
            <translation>About the Network</translation>
        </message>
        <message>
            <source>ヴェルモラについて</source>
            <translation>About Velmora</translation>
        </message>
        <message>
            <source>ツールバー</source>
            <translation>Toolbar</translation>
        </message>
        <message>
            <source>メンバー</source>
            <translation>Members</translation>
        </message>
        <message>
            <source>一斉送信</source>
            <translation>Send to Many</translation>
        </message>
        <message>
            <source>メッセージ</source>
            <translation>Messages</translation>
        </message>
        <message>
            <source>タブ表示</source>
            <translation>Panes</translation>
        </message>
        <message>
            <source>公開ボックス</source>
            <translation>Published</translation>
        </message>
        <message>
            <source>すべて更新</source>
            <translation>Refresh All</translation>
        </message>
        <message>
            <source>アイコンのサイズ</source>
            <translation>Icon size</translation>
        </message>
        <message>
            <source>ヴェルモラ　サーバーソフト</source>
            <translation>Velmora Server Software</translation>
        </message>
        <message>
            <source>ヴェルモラ　クライアントソフト</source>
            <translation>Velmora Client Software</translation>
        </message>
        <message>
            <source>閉じる</source>
            <translation>Close</translation>
        </message>
        <message>
            <source>メッセージ オン</source>
            <translation>Messages On</translation>
        </message>
        <message>
            <source>メッセージ オフ</source>
            <translation>Messages Off</translation>
        </message>
        <message>
            <source>配信状況...</source>
            <translation>Deliveries...</translation>
        </message>
        <message>
            <source>ヴェルモラ ヘルプ</source>
            <translation>Velmora Help</translation>
        </message>
    </context>
    <context>
        <name>TQMemberListWindowController</name>
        <message>
            <source>メンバーリスト</source>
            <translation>Member List</translation>
        </message>
        <message>
            <source>すべて</source>
            <translation>All</translation>
        </message>
        <message>
            <source>検索</source>
            <translation>Search</translation>
        </message>
        <message>
            <source>ユーザー名</source>
            <translation>User Name</translation>
        </message>
        <message>
            <source>種類</source>
            <translation>Kind</translation>
        </message>
        <message>
            <source>IPアドレス</source>
            <translation>IP Address</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>OK</translation>
        </message>
        <message>
            <source>キャンセル</source>
            <translation>Cancel</translation>
        </message>
        <message>
            <source>サーバーソフト</source>
            <translation>Server software</translation>
        </message>
        <message>
            <source>クライアントソフト</source>
            <translation>Client software</translation>
        </message>
        <message>
            <source>モバイル</source>
            <translation>Mobile</translation>
        </message>
        <message>
            <source>未読</source>
            <translation>Unread</translation>
        </message>
    </context>
    <context>
        <name>TQMemberSelectionWindow</name>
        <message>
            <source>すべて選択</source>
            <translation>Select All</translation>
        </message>
        <message>
            <source>検索</source>
            <translation>Search</translation>
        </message>
        <message>
            <source>ユーザー名</source>
            <translation>User Name</translation>
        </message>
        <message>
            <source>種類</source>
            <translation>Kind</translation>
        </message>
        <message>
            <source>IPアドレス</source>
            <translation>IP Address</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>OK</translation>
        </message>
        <message>
            <source>キャンセル</source>
            <translation>Cancel</translation>
        </message>
    </context>
    <context>
        <name>TQMessageHistoryWindowController</name>
        <message>
            <source>メッセージ履歴</source>
            <translation>Message History</translation>
        </message>
        <message>
            <source>日時</source>
            <translation>Date</translation>
        </message>
        <message>
            <source>メンバー</source>
            <translation>Members</translation>
        </message>
        <message>
            <source>閉じる</source>
            <translation>Close</translation>
        </message>
    </context>
    <context>
        <name>TQMulticastDropArea</name>
        <message>
            <source>送信するファイルをここにドラッグしてください</source>
            <translation>Drag the files to send here</translation>
        </message>
    </context>
    <context>
        <name>TQMulticastMemberSelectionWindowController</name>
        <message>
            <source>一斉送信先の選択</source>
            <translation>Multicast Recipients</translation>
        </message>
    </context>
    <context>
        <name>TQMulticastSender</name>
        <message>
            <source>受信専用ボックスがありません</source>
            <translation>has no receive-only box</translation>
        </message>
    </context>
    <context>
        <name>TQMulticastWindowController</name>
        <message>
            <source>データ一斉送信</source>
            <translation>Data Multicast</translation>
        </message>
        <message>
            <source>宛先：</source>
            <translation>To:</translation>
        </message>
        <message>
            <source>宛先を選択してください</source>
            <translation>Choose the recipients</translation>
        </message>
        <message>
            <source>宛先選択...</source>
            <translation>Recipients...</translation>
        </message>
        <message>
            <source>ファイル名</source>
            <translation>File Name</translation>
        </message>
        <message>
            <source>削除</source>
            <translation>Remove</translation>
        </message>
        <message>
            <source>キャンセル</source>
            <translation>Cancel</translation>
        </message>
        <message>
            <source>送信</source>
            <translation>Send</translation>
        </message>
        <message>
            <source>配信状況...</source>
            <translation>Deliveries...</translation>
        </message>
    </context>
    <context>
        <name>TQNetworkNameDialog</name>
        <message>
            <source>ネットワーク名：</source>
            <translation>Network name:</translation>
        </message>
        <message>
            <source>パスワード：</source>
            <translation>Password:</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>OK</translation>
        </message>
        <message>
            <source>キャンセル</source>
            <translation>Cancel</translation>
        </message>
    </context>
    <context>
        <name>TQNetworkPropertyWindowController</name>
        <message>
            <source>ネットワークのパスワード</source>
            <translation>Network Password</translation>
        </message>
        <message>
            <source>ネットワーク「%1」のパスワードを入力してください。</source>
            <translation>Enter the password of the network “%1”.</translation>
        </message>
        <message>
            <source>パスワード：</source>
            <translation>Password:</translation>
        </message>
        <message>
            <source>パスワードを表示する</source>
            <translation>Show the password</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>OK</translation>
        </message>
        <message>
            <source>キャンセル</source>
            <translation>Cancel</translation>
        </message>
    </context>
    <context>
        <name>TQNetworkSettingMyNetWindowController</name>
        <message>
            <source>マイネットの設定</source>
            <translation>My Network</translation>
        </message>
        <message>
            <source>マイネットのネットワーク名とパスワードを入力してください。</source>
            <translation>Enter the name and password of My Network.</translation>
        </message>
    </context>
    <context>
        <name>TQNetworkSettingOnFirstStartUpWindowController</name>
        <message>
            <source>マイネットの設定</source>
            <translation>My Network</translation>
        </message>
        <message>
            <source>このヴェルモラで運用するネットワーク（マイネット）の名前とパスワードを決めてください。
他のメンバーは、この名前とパスワードでネットワークに参加します。</source>
            <translation>Choose the name and password of the network this Velmora runs (My Network).
The other members join the network with this name and password.</translation>
        </message>
    </context>
    <context>
        <name>TQNetworkSettingTargetSelectionWindowController</name>
        <message>
            <source>ネットワーク設定</source>
            <translation>Network Settings</translation>
        </message>
        <message>
            <source>マイネット</source>
            <translation>My Network</translation>
        </message>
        <message>
            <source>このヴェルモラが自分のネットワークを運用します</source>
            <translation>This Velmora runs a network of your own</translation>
        </message>
        <message>
            <source>ネットワーク名：</source>
            <translation>Network name:</translation>
        </message>
        <message>
            <source>パスワード：</source>
            <translation>Password:</translation>
        </message>
        <message>
            <source>変更...</source>
            <translation>Change...</translation>
        </message>
        <message>
            <source>他のネットワーク</source>
            <translation>Other Network</translation>
        </message>
        <message>
            <source>ほかのヴェルモラが運用しているネットワークに参加します</source>
            <translation>Join a network that another Velmora runs</translation>
        </message>
        <message>
            <source>ネットワーク名</source>
            <translation>Network</translation>
        </message>
        <message>
            <source>電波</source>
            <translation>Signal</translation>
        </message>
        <message>
            <source>更新</source>
            <translation>Refresh</translation>
        </message>
        <message>
            <source>かんたん接続</source>
            <translation>Easy Connection</translation>
        </message>
        <message>
            <source>近くのヴェルモラどうしで共通のネットワークに参加します</source>
            <translation>The Velmora devices nearby join one shared network</translation>
        </message>
        <message>
            <source>オフライン</source>
            <translation>Offline</translation>
        </message>
        <message>
            <source>どのネットワークにもつなぎません</source>
            <translation>Connect to no network</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>OK</translation>
        </message>
        <message>
            <source>キャンセル</source>
            <translation>Cancel</translation>
        </message>
    </context>
    <context>
        <name>TQNewBoxCreationWindowController</name>
        <message>
            <source>新規ボックス作成</source>
            <translation>New Box</translation>
        </message>
        <message>
            <source>公開する</source>
            <translation>Publish</translation>
        </message>
        <message>
            <source>ボックス名：</source>
            <translation>Box name:</translation>
        </message>
        <message>
            <source>ボックス名を入力してください</source>
            <translation>Please enter a box name.</translation>
        </message>
        <message>
            <source>既に同じボックス名が存在します</source>
            <translation>A box with this name already exists</translation>
        </message>
        <message>
            <source>ボックス名に使えない文字（%1）が含まれています。</source>
            <translation>A box name cannot contain these characters: %1</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>OK</translation>
        </message>
    </context>
    <context>
        <name>TQOverwriteConfirmWindow</name>
        <message>
            <source>ヴェルモラ</source>
            <translation>Velmora</translation>
        </message>
        <message>
            <source>すべてに適用</source>
            <translation>Apply to all</translation>
        </message>
        <message>
            <source>キャンセル</source>
            <translation>Cancel</translation>
        </message>
        <message>
            <source>スキップ</source>
            <translation>Skip</translation>
        </message>
        <message>
            <source>両方とも残す</source>
            <translation>Keep Both</translation>
        </message>
        <message>
            <source>置き換える</source>
            <translation>Replace</translation>
        </message>
        <message>
            <source>結合する</source>
            <translation>Merge</translation>
        </message>
        <message>
            <source>”%1”という名前の項目がすでにこの場所にあります。現在コピー中の項目で置き換えますか？</source>
            <translation>An item named “%1” already exists in this location. Do you want to replace it with the one you are copying?</translation>
        </message>
        <message>
            <source>”%1”という名前の項目がすでにこの場所にあります。現在コピー中の項目を結合しますか？</source>
            <translation>An item named “%1” already exists in this location. Do you want to merge it with the one you are copying?</translation>
        </message>
        <message>
            <source>”%1”という名前の項目がすでにこの場所にあります。現在移動中の項目で置き換えますか？</source>
            <translation>An item named “%1” already exists in this location. Do you want to replace it with the one you are moving?</translation>
        </message>
        <message>
            <source>”%1”という名前の項目がすでにこの場所にあります。現在移動中の項目を結合しますか？</source>
            <translation>An item named “%1” already exists in this location. Do you want to merge it with the one you are moving?</translation>
        </message>
    </context>
    <context>
        <name>TQPaneColors</name>
        <message>
            <source>ブルー</source>
            <translation>Blue</translation>
        </message>
        <message>
            <source>ピンク</source>
            <translation>Pink</translation>
        </message>
        <message>
            <source>オレンジ</source>
            <translation>Orange</translation>
        </message>
        <message>
            <source>イエロー</source>
            <translation>Yellow</translation>
        </message>
        <message>
            <source>グリーン</source>
            <translation>Green</translation>
        </message>
        <message>
            <source>ライトブルー</source>
            <translation>Light blue</translation>
        </message>
        <message>
            <source>パープル</source>
            <translation>Purple</translation>
        </message>
    </context>
    <context>
        <name>TQPaneLayout</name>
        <message>
            <source>、%1 %2 空き</source>
            <translation>, %1 %2 free</translation>
        </message>
        <message numerus="yes">
            <source>%n 項目%1</source>
            <translation>
                <numerusform>%n item%1</numerusform>
                <numerusform>%n items%1</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n 項目中の %1 項目を選択%2</source>
            <translation>
                <numerusform>%1 of %n item selected%2</numerusform>
                <numerusform>%1 of %n items selected%2</numerusform>
            </translation>
        </message>
    </context>
    <context>
        <name>TQPaneWidget</name>
        <message>
            <source>メンバー未選択</source>
            <translation>No member chosen</translation>
        </message>
        <message>
            <source>（応答なし）</source>
            <translation> (not answering)</translation>
        </message>
    </context>
    <context>
        <name>TQProcessingWindow</name>
        <message>
            <source>処理中</source>
            <translation>Working</translation>
        </message>
        <message>
            <source>処理中です。しばらくお待ちください。</source>
            <translation>Working. Please wait.</translation>
        </message>
    </context>
    <context>
        <name>TQPublishBoxSelectionWindowController</name>
        <message>
            <source>公開するボックスの選択</source>
            <translation>Select Published Boxes</translation>
        </message>
        <message>
            <source>すべて</source>
            <translation>All</translation>
        </message>
    </context>
    <context>
        <name>TQSearchEverywhere</name>
        <message>
            <source>すべてのメンバーから検索</source>
            <translation>Search all members</translation>
        </message>
        <message>
            <source>このコンピュータとすべてのメンバーのボックスからファイルを探します (Ctrl+Shift+F)</source>
            <translation>Find files in the boxes of this computer and every member (Ctrl+Shift+F)</translation>
        </message>
        <message>
            <source>すべてのメンバーから検索...</source>
            <translation>Search All Members...</translation>
        </message>
    </context>
    <context>
        <name>TQSearchResultsModel</name>
        <message>
            <source>検索するメンバーがいません</source>
            <translation>No member to search</translation>
        </message>
        <message>
            <source>このコンピュータ</source>
            <translation>This Computer</translation>
        </message>
        <message>
            <source>%1 件（%3 メンバー中 %2 メンバーで検索済み）</source>
            <translation>%1 found on %2 of %3 members</translation>
        </message>
        <message>
            <source>、%1 メンバーが検索中</source>
            <translation>; %1 still searching</translation>
        </message>
        <message>
            <source>、%1 メンバーが応答なし</source>
            <translation>; %1 did not answer</translation>
        </message>
        <message>
            <source>検索中...（%1 件）</source>
            <translation>Searching... (%1 found)</translation>
        </message>
        <message>
            <source>%1 件</source>
            <translation>%1 found</translation>
        </message>
        <message>
            <source>%1 件（以降は省略）</source>
            <translation>%1 found (more left out)</translation>
        </message>
        <message>
            <source>検索できませんでした</source>
            <translation>Could not search</translation>
        </message>
        <message>
            <source>応答がありません</source>
            <translation>Did not answer</translation>
        </message>
        <message>
            <source>中止しました（%1 件）</source>
            <translation>Stopped (%1 found)</translation>
        </message>
        <message>
            <source>名前</source>
            <translation>Name</translation>
        </message>
        <message>
            <source>フォルダ</source>
            <translation>Folder</translation>
        </message>
        <message>
            <source>サイズ</source>
            <translation>Size</translation>
        </message>
        <message>
            <source>変更日</source>
            <translation>Date Modified</translation>
        </message>
    </context>
    <context>
        <name>TQSearchWindow</name>
        <message>
            <source>すべてのメンバーから検索</source>
            <translation>Search All Members</translation>
        </message>
        <message>
            <source>ファイル名</source>
            <translation>File name</translation>
        </message>
        <message>
            <source>検索</source>
            <translation>Search</translation>
        </message>
        <message>
            <source>中止</source>
            <translation>Stop</translation>
        </message>
        <message>
            <source>すべての種類</source>
            <translation>All Kinds</translation>
        </message>
        <message>
            <source>フォルダ</source>
            <translation>Folders</translation>
        </message>
        <message>
            <source>書類</source>
            <translation>Documents</translation>
        </message>
        <message>
            <source>画像</source>
            <translation>Images</translation>
        </message>
        <message>
            <source>音楽</source>
            <translation>Music</translation>
        </message>
        <message>
            <source>ムービー</source>
            <translation>Movies</translation>
        </message>
        <message>
            <source>その他のファイル</source>
            <translation>Other Files</translation>
        </message>
        <message>
            <source>検索：%1</source>
            <translation>Search: %1</translation>
        </message>
    </context>
    <context>
        <name>TQSendMemberSelectionWindowController</name>
        <message>
            <source>宛先の選択</source>
            <translation>Choose Recipients</translation>
        </message>
    </context>
    <context>
        <name>TQSoftwareUpdateWindowController</name>
        <message>
            <source>ソフトウェア・アップデート</source>
            <translation>Software Update</translation>
        </message>
        <message>
            <source>新しいバージョンのソフトウェアがあります。</source>
            <translation>A newer version of the software is available.</translation>
        </message>
        <message>
            <source>ソフトウェア</source>
            <translation>Software</translation>
        </message>
        <message>
            <source>バージョン</source>
            <translation>Version</translation>
        </message>
        <message>
            <source>ダウンロード先</source>
            <translation>Download</translation>
        </message>
        <message>
            <source>Webサイトを開く</source>
            <translation>Open Web Site</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>OK</translation>
        </message>
        <message>
            <source>ヴェルモラ専用ソフト for Linux</source>
            <translation>Velmora software for Linux</translation>
        </message>
    </context>
    <context>
        <name>TQSplashWindowController</name>
        <message>
            <source>ヴェルモラ</source>
            <translation>Velmora</translation>
        </message>
    </context>
    <context>
        <name>TQTabOrderChangeWindowController</name>
        <message>
            <source>タブの並び替え</source>
            <translation>Tab Order</translation>
        </message>
        <message>
            <source>タブの並び順を変更します。</source>
            <translation>Change the order of the tabs.</translation>
        </message>
        <message>
            <source>上へ</source>
            <translation>Up</translation>
        </message>
        <message>
            <source>下へ</source>
            <translation>Down</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>OK</translation>
        </message>
        <message>
            <source>キャンセル</source>
            <translation>Cancel</translation>
        </message>
    </context>
    <context>
        <name>TQTabStrip</name>
        <message>
            <source>閉じる</source>
            <translation>Close</translation>
        </message>
    </context>
    <context>
        <name>TQTextFormatter</name>
        <message>
            <source>%1文字以内で入力してください。</source>
            <translation>Enter at most %1 characters.</translation>
        </message>
        <message>
            <source>使用できない文字が含まれています。</source>
            <translation>The text contains characters that cannot be used.</translation>
        </message>
    </context>
    <context>
        <name>TQUserNameChangeWindowController</name>
        <message>
            <source>ユーザー名変更</source>
            <translation>Change User Name</translation>
        </message>
        <message>
            <source>現在のユーザー名：</source>
            <translation>Current user name:</translation>
        </message>
        <message>
            <source>新しいユーザー名：</source>
            <translation>New user name:</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>OK</translation>
        </message>
        <message>
            <source>キャンセル</source>
            <translation>Cancel</translation>
        </message>
        <message>
            <source>ユーザ名変更</source>
            <translation>Change User Name</translation>
        </message>
        <message>
            <source>ユーザー名は全角２０文字以内で入力してください。</source>
            <translation>Enter a user name of at most 20 full-width (40 half-width) characters.</translation>
        </message>
        <message>
            <source>ユーザー名を入力してください</source>
            <translation>Enter a user name.</translation>
        </message>
    </context>
    <context>
        <name>TQVelmoraMessageWindowController</name>
        <message>
            <source>ヴェルモラ メッセージ</source>
            <translation>Velmora Message</translation>
        </message>
        <message>
            <source>ヴェルモラ メッセージ送信中．．．</source>
            <translation>Velmora Message - sending...</translation>
        </message>
        <message>
            <source>宛先：</source>
            <translation>To:</translation>
        </message>
        <message>
            <source>宛先を選択してください</source>
            <translation>Choose the recipients</translation>
        </message>
        <message>
            <source>宛先選択...</source>
            <translation>Recipients...</translation>
        </message>
        <message>
            <source>履歴...</source>
            <translation>History...</translation>
        </message>
        <message>
            <source>送信</source>
            <translation>Send</translation>
        </message>
        <message>
            <source>配信状況...</source>
            <translation>Deliveries...</translation>
        </message>
    </context>
    <context>
        <name>core</name>
        <message>
            <source>エラー</source>
            <translation>Error</translation>
        </message>
        <message>
            <source>パスワードを安全に保存できるキーリングが見つかりません。</source>
            <translation>No keyring was found that can keep the password safely.</translation>
        </message>
        <message>
            <source>パスワードはこのソフトウェアを終了するまでの間だけ記憶され、ファイルには保存されません。(%1)</source>
            <translation>The password is kept only until the software quits; it is not stored in a file. (%1)</translation>
        </message>
        <message>
            <source>サーバー</source>
            <translation>Server</translation>
        </message>
        <message>
            <source>クライアント</source>
            <translation>Client</translation>
        </message>
        <message>
            <source>モバイル</source>
            <translation>Mobile</translation>
        </message>
        <message>
            <source>データ共有サービス(Velmorad)に接続できません。</source>
            <translation>Cannot connect to the data-sharing service (Velmorad).</translation>
        </message>
        <message>
            <source>データ共有サービス(velmorad)を使う権限がありません。ユーザー %2 をグループ %1 に加えて (sudo usermod -a -G %1 %2)、ログインし直してください。</source>
            <translation>You lack access to the data-sharing service (velmorad): add the user %2 to the group %1 (sudo usermod -a -G %1 %2), then log in again.</translation>
        </message>
        <message>
            <source>公開</source>
            <translation>Published</translation>
        </message>
        <message>
            <source>非公開</source>
            <translation>Private</translation>
        </message>
        <message>
            <source>フォーマット</source>
            <translation>Format</translation>
        </message>
        <message>
            <source>はい</source>
            <translation>Yes</translation>
        </message>
        <message>
            <source>いいえ</source>
            <translation>No</translation>
        </message>
        <message>
            <source>空き %1 %</source>
            <translation>%1 % free</translation>
        </message>
        <message>
            <source>サーバーソフト時しかフォーマットはできません。</source>
            <translation>Formatting is possible only in the server software.</translation>
        </message>
        <message>
            <source>ディスク情報が取得できません。</source>
            <translation>The disk information cannot be read.</translation>
        </message>
        <message>
            <source>ヴェルモラの接続が確認できません。</source>
            <translation>The Velmora device's connection cannot be confirmed.</translation>
        </message>
        <message>
            <source>複数のヴェルモラが接続されています。</source>
            <translation>Several Velmora devices are connected.</translation>
        </message>
        <message>
            <source>異なるヴェルモラが接続されています。</source>
            <translation>A different Velmora device is connected.</translation>
        </message>
        <message>
            <source>ディスク名が不正です。(BSD Name:%1)</source>
            <translation>The disk name is not valid. (Name: %1)</translation>
        </message>
        <message>
            <source>フォーマットに失敗しました。</source>
            <translation>Formatting failed.</translation>
        </message>
        <message>
            <source>フォーマットが完了しました。</source>
            <translation>Formatting is complete.</translation>
        </message>
        <message>
            <source>フォーマットを実行すると、ヴェルモラの中に保存されたすべてのデータが削除されます。
フォーマットには時間がかかります。その間、フォーマットをキャンセルすることはできません。

フォーマットを実行しますか？</source>
            <translation>Formatting deletes all data stored on the Velmora device.
Formatting takes a while and cannot be cancelled once it has begun.

Format the device?</translation>
        </message>
        <message>
            <source>本当にフォーマットを実行しますか？</source>
            <translation>Really format the device?</translation>
        </message>
        <message>
            <source>受信ボックスの作成に失敗しました。</source>
            <translation>The receive box could not be created.</translation>
        </message>
        <message>
            <source>システムフォルダの作成に失敗しました。</source>
            <translation>The system folder could not be created.</translation>
        </message>
        <message>
            <source>ボックス１</source>
            <translation>Box 1</translation>
        </message>
        <message>
            <source>メンバーの応答が制限時間内に終わりませんでした。</source>
            <translation>The member did not finish its answer within the time limit.</translation>
        </message>
        <message>
            <source>メンバーから求めた以上のデータが届きました。</source>
            <translation>The member sent more data than was asked for.</translation>
        </message>
        <message>
            <source>エラーが発生しました。</source>
            <translation>An error occurred.</translation>
        </message>
        <message>
            <source>そのファイル、またはフォルダーは既に存在します。
別の名前を入力してください。</source>
            <translation>A file or folder with that name already exists.
Enter another name.</translation>
        </message>
        <message>
            <source>"%1" の名前を変更できません。</source>
            <translation>"%1" cannot be renamed.</translation>
        </message>
        <message>
            <source>"%1" が削除できません。</source>
            <translation>"%1" cannot be deleted.</translation>
        </message>
        <message>
            <source>"%1" ファイルが作成できません。</source>
            <translation>The file "%1" cannot be created.</translation>
        </message>
        <message>
            <source>"%1" フォルダが作成できません。</source>
            <translation>The folder "%1" cannot be created.</translation>
        </message>
        <message>
            <source>%1 のエイリアス</source>
            <translation>%1 alias</translation>
        </message>
        <message>
            <source>"%1" のエイリアスが作成できません。</source>
            <translation>An alias of "%1" cannot be made.</translation>
        </message>
        <message>
            <source>フォルダ</source>
            <translation>Folder</translation>
        </message>
        <message>
            <source>%1 バイト</source>
            <translation>%1 bytes</translation>
        </message>
        <message>
            <source>データ交換サーバが起動できません。
他のユーザーがヴェルモラを実行中の場合は終了してください。</source>
            <translation>The data exchange server cannot start.
If another user is running Velmora, quit it there.</translation>
        </message>
        <message>
            <source>かんたん接続</source>
            <translation>Easy Connection</translation>
        </message>
        <message>
            <source>オフライン</source>
            <translation>Offline</translation>
        </message>
        <message>
            <source>"%1" の内容を読み込めません。</source>
            <translation>The contents of "%1" cannot be read.</translation>
        </message>
        <message>
            <source>"%1" をコピーできません。</source>
            <translation>"%1" cannot be copied.</translation>
        </message>
        <message>
            <source>コピーの準備中．．．</source>
            <translation>Preparing to copy...</translation>
        </message>
        <message>
            <source>残り時間を計算中．．．</source>
            <translation>Estimating the time left...</translation>
        </message>
        <message>
            <source>計算中</source>
            <translation>Estimating</translation>
        </message>
        <message>
            <source>約 %1 秒</source>
            <translation>About %1 seconds</translation>
        </message>
        <message>
            <source>約 %1 分 %2 秒</source>
            <translation>About %1 min %2 s</translation>
        </message>
        <message>
            <source>%1 項目を"%2"にコピー中</source>
            <translation>Copying %1 items to "%2"</translation>
        </message>
        <message>
            <source>%1 項目を"%2"に移動中</source>
            <translation>Moving %1 items to "%2"</translation>
        </message>
        <message>
            <source>応答しないメンバー：%1</source>
            <translation>Member not answering: %1</translation>
        </message>
        <message>
            <source>通信エラーが発生しました。
メンバーと応答が取れなくなっている可能性があります。</source>
            <translation>A communication error occurred.
The member may no longer be answering.</translation>
        </message>
        <message>
            <source>そのファイル、またはフォルダーは既に存在しません。</source>
            <translation>That file or folder no longer exists.</translation>
        </message>
        <message>
            <source>ファイルにアクセスする権限がありません。</source>
            <translation>You have no permission to access the file.</translation>
        </message>
        <message>
            <source>そのフォルダーは空ではありません。</source>
            <translation>That folder is not empty.</translation>
        </message>
        <message>
            <source>ファイルまたはフォルダー名が長すぎます。</source>
            <translation>The file or folder name is too long.</translation>
        </message>
        <message>
            <source>このファイルは他のユーザーが使用中のため、編集できません。
ファイルの使用を終了後に再度実行してください。</source>
            <translation>Another user is using this file, so it cannot be changed.
Try again once they have finished with it.</translation>
        </message>
        <message>
            <source>ヴェルモラデバイスの空き容量が足りません。</source>
            <translation>There is not enough free space on the Velmora device.</translation>
        </message>
        <message>
            <source>通信エラーが発生しました。
メンバーと応答がとれなくなっている可能性があります。</source>
            <translation>A communication error occurred.
The member may no longer be answering.</translation>
        </message>
        <message>
            <source>かんたん接続の設定ができません。</source>
            <translation>Easy Connection cannot be set up.</translation>
        </message>
        <message>
            <source>マイネットを設定することができません。</source>
            <translation>My network cannot be set up.</translation>
        </message>
        <message>
            <source>接続できませんでした。</source>
            <translation>Could not connect.</translation>
        </message>
        <message>
            <source>ヴェルモラ機器との通信ができませんでした。</source>
            <translation>Could not communicate with the Velmora device.</translation>
        </message>
        <message>
            <source>オフラインに設定することができません。</source>
            <translation>Cannot go offline.</translation>
        </message>
        <message>
            <source>無線をオンに設定することができません。</source>
            <translation>Cannot turn the radio on.</translation>
        </message>
        <message>
            <source>ヴェルモラデバイスの動作モードを取得できません。</source>
            <translation>The Velmora device's mode cannot be read.</translation>
        </message>
        <message>
            <source>ヴェルモラの起動中．．．</source>
            <translation>Starting Velmora...</translation>
        </message>
        <message>
            <source>ヴェルモラ本体の接続を確認中．．．</source>
            <translation>Checking the device connection...</translation>
        </message>
        <message>
            <source>ヴェルモラ本体の初期化中．．．</source>
            <translation>Initializing the device...</translation>
        </message>
        <message>
            <source>ヴェルモラの各種情報取得中．．．</source>
            <translation>Getting information...</translation>
        </message>
        <message>
            <source>ヴェルモラ本体の各種情報取得中．　　</source>
            <translation>Getting the device's information.  </translation>
        </message>
        <message>
            <source>ヴェルモラ本体の各種情報取得中．．　</source>
            <translation>Getting the device's information.. </translation>
        </message>
        <message>
            <source>ヴェルモラ本体の各種情報取得中．．．</source>
            <translation>Getting the device's information...</translation>
        </message>
        <message>
            <source>ヴェルモラ専用ソフト for Linux</source>
            <translation>Velmora software for Linux</translation>
        </message>
        <message>
            <source>「ヴェルモラ」本体との接続が確認できません。
「サーバーソフト」を終了します。</source>
            <translation>The connection to the Velmora device cannot be confirmed.
The server software will quit.</translation>
        </message>
        <message>
            <source>複数の「ヴェルモラ」が接続されました。
「サーバーソフト」は複数のヴェルモラを同時に管理することはできません。
「サーバーソフト」を終了します。</source>
            <translation>Several Velmora devices have been connected.
The server software cannot manage several devices at once.
The server software will quit.</translation>
        </message>
        <message>
            <source>「ヴェルモラ」の接続を確認しました。「クライアントソフト」を終了します。
「クライアントソフト」終了後、「ヴェルモラ」本体をさしたまま再起動すると、
「サーバソフト」として起動することができます。</source>
            <translation>A Velmora device has been connected. The client software will quit.
Start the application again with the device plugged in
to run it as the server software.</translation>
        </message>
        <message>
            <source>ヴェルモラ</source>
            <translation>Velmora</translation>
        </message>
        <message>
            <source>ヴェルモラデバイスを取り出せませんでした。</source>
            <translation>The Velmora device could not be removed.</translation>
        </message>
        <message>
            <source>「ヴェルモラ」はコンピュータから安全に取り外すことができます。</source>
            <translation>The Velmora device can now be safely removed from the computer.</translation>
        </message>
        <message>
            <source>ネットワーク切断</source>
            <translation>Network Lost</translation>
        </message>
        <message>
            <source>ネットワークが切断されました。</source>
            <translation>The network connection was lost.</translation>
        </message>
        <message>
            <source>そのまま待機</source>
            <translation>Wait</translation>
        </message>
        <message>
            <source>ネットワーク再構築</source>
            <translation>Rebuild the Network</translation>
        </message>
        <message>
            <source>キャンセル</source>
            <translation>Cancel</translation>
        </message>
        <message>
            <source>ネットワーク待機中</source>
            <translation>Waiting for the Network</translation>
        </message>
        <message>
            <source>待機中です</source>
            <translation>Waiting</translation>
        </message>
        <message>
            <source>ネットワーク再構築中</source>
            <translation>Rebuilding the Network</translation>
        </message>
        <message>
            <source>ネットワークを再構築しています。
そのまま、しばらくお待ちください</source>
            <translation>Rebuilding the network.
Please wait</translation>
        </message>
        <message>
            <source>接続中です</source>
            <translation>Connecting</translation>
        </message>
        <message>
            <source>APモードに切替中です</source>
            <translation>Switching to access-point mode</translation>
        </message>
        <message>
            <source>かんたん接続の設定ができません</source>
            <translation>Easy Connection cannot be set up</translation>
        </message>
        <message>
            <source>Clientモードに切替中です</source>
            <translation>Switching to client mode</translation>
        </message>
        <message>
            <source>ヴェルモラのデータ共有サービス（Velmorad）が起動していません。</source>
            <translation>The Velmora data-sharing service (Velmorad) is not running.</translation>
        </message>
        <message>
            <source>無効にしている場合は有効にしてから、アプリを起動してください。</source>
            <translation>If it is disabled, enable it and then start the application.</translation>
        </message>
        <message>
            <source>複数のヴェルモラデバイスが挿入されているため起動できません。</source>
            <translation>Several Velmora devices are plugged in, so the software cannot start.</translation>
        </message>
        <message>
            <source>不要なヴェルモラデバイスを取り外してから、アプリを起動してください。</source>
            <translation>Remove the devices you do not need, then start the application.</translation>
        </message>
        <message>
            <source>無線LANデバイスを有効にしてください。</source>
            <translation>Enable the wireless LAN device.</translation>
        </message>
        <message>
            <source>NetworkManager が起動していません。</source>
            <translation>NetworkManager is not running.</translation>
        </message>
        <message>
            <source>無線LANを使うには NetworkManager を起動してから、アプリを起動してください。</source>
            <translation>Start NetworkManager, which runs the Wi-Fi, then start the application.</translation>
        </message>
        <message>
            <source>ヴェルモラデバイスを認識することができません。</source>
            <translation>The Velmora device cannot be recognised.</translation>
        </message>
        <message>
            <source>ドライバが正常にインストールされていない可能性があります。
セキュリティソフトがインストールされている場合は、設定をご確認の上で再度お試しください。</source>
            <translation>The driver may not be installed correctly.
If security software is installed, check its settings and try again.</translation>
        </message>
        <message>
            <source>アプリの初期化中にエラーが発生しました。</source>
            <translation>An error occurred while initializing the application.</translation>
        </message>
        <message>
            <source>ヴェルモラメッセージ</source>
            <translation>Velmora Message</translation>
        </message>
        <message>
            <source>メッセージの送信に失敗しました。
再送信しますか？

%1</source>
            <translation>The message could not be sent to:

%1
Send it again?</translation>
        </message>
        <message>
            <source>一斉送信</source>
            <translation>Multicast</translation>
        </message>
        <message>
            <source>宛先を選択してください。</source>
            <translation>Choose the recipients.</translation>
        </message>
        <message>
            <source>一斉送信したいデータを指定エリアにドラッグしてください。</source>
            <translation>Drag the data to send into the area.</translation>
        </message>
        <message>
            <source>接続設定</source>
            <translation>Connection Settings</translation>
        </message>
        <message>
            <source>接続先を選択してください。</source>
            <translation>Choose a network to connect to.</translation>
        </message>
        <message>
            <source>ネットワーク名を空白にすることはできません。</source>
            <translation>The network name cannot be blank.</translation>
        </message>
        <message>
            <source>パスワードには8桁〜63桁までの半角英数字(a-z,A-Z,0-9)と記号"-"、または64桁の半角英数字(a-f,A-F,0-9)を入力してください。</source>
            <translation>Enter a password of 8 to 63 letters, digits (a-z, A-Z, 0-9) and "-", or of 64 hexadecimal digits (a-f, A-F, 0-9).</translation>
        </message>
        <message>
            <source>メッセージ</source>
            <translation>Messages</translation>
        </message>
        <message>
            <source>次の配信は相手が見つからないまま待機期間を過ぎたため、中止しました。</source>
            <translation>These deliveries were given up: the members were not seen again within the waiting time.</translation>
        </message>
        <message>
            <source>キャンセルされました。</source>
            <translation>Cancelled.</translation>
        </message>
        <message>
            <source>フォルダーではありません。</source>
            <translation>This is not a folder.</translation>
        </message>
        <message>
            <source>&quot;%1&quot; にコピーできません。</source>
            <translation>Cannot copy to &quot;%1&quot;.</translation>
        </message>
        <message>
            <source>&quot;%1&quot; は名前として使えないため、コピーできません。</source>
            <translation>&quot;%1&quot; cannot be copied: its name cannot be used.</translation>
        </message>
        <message>
            <source>&quot;%1&quot; は階層が深すぎるため、コピーできません。</source>
            <translation>&quot;%1&quot; cannot be copied: its folders are nested too deeply.</translation>
        </message>
        <message>
            <source>&quot;%1&quot; から先は項目が多すぎるため、コピーできません。</source>
            <translation>&quot;%1&quot; cannot be copied: it holds too many items.</translation>
        </message>
        <message>
            <source>&quot;%1&quot; は途中までしか届かなかったため、コピーできません。</source>
            <translation>&quot;%1&quot; cannot be copied: only part of it arrived.</translation>
        </message>
        <message>
            <source>&quot;%1&quot; をコピーできません。転送のためのスレッドを開始できませんでした。</source>
            <translation>&quot;%1&quot; cannot be copied: no thread could be started for the transfer.</translation>
        </message>
        <message>
            <source>%1 からデータの一斉送信が行われました。受信専用ボックスを確認してください。</source>
            <translation>%1 sent you data by multicast. Look in the receive-only box.</translation>
        </message>
        <message>
            <source>次のエイリアスはコピーできませんでした（指す先がコピーする範囲の外にあり、メンバーが内容を送りません）：
%1</source>
            <translation>These aliases could not be copied (they point outside what is copied, and the member does not send what they point to):
%1</translation>
        </message>
        <message>
            <source>ほか %1 項目</source>
            <translation>and %1 more</translation>
        </message>
        <message>
            <source>&quot;%1&quot; はメンバーの一覧にある大きさより長く届いたため、コピーできません。</source>
            <translation>&quot;%1&quot; cannot be copied: more arrived than the member listed.</translation>
        </message>
        <message>
            <source>データ共有サービス velmorad がシステムバスで応答しません。&quot;sudo systemctl start velmorad&quot; で起動するか（%1 グループに入っている必要があります）、&quot;velmorad --session&quot; を動かして velmora を --daemon-bus session で起動してください</source>
            <translation>the data-sharing service velmorad does not answer on the system bus; start it with &quot;sudo systemctl start velmorad&quot; (and be in the group %1), or run &quot;velmorad --session&quot; and start velmora with --daemon-bus session</translation>
        </message>
        <message>
            <source>データ共有サービス velmorad がバス %1 で応答しません。先に &quot;velmorad --bus %1&quot;（または --session）を起動してください</source>
            <translation>the data-sharing service velmorad does not answer on the bus %1; start &quot;velmorad --bus %1&quot; (or --session) first</translation>
        </message>
        <message>
            <source>ヴェルモラ本体がつながっていないため、このコンピュータはクライアントソフトとして本体のネットワークに加わりますが、その無線LANを動かす NetworkManager が起動していません。&quot;sudo systemctl start NetworkManager&quot; で起動するか、本体をつないでください</source>
            <translation>no Velmora device is attached, so this computer would join a device's network as the client software, but NetworkManager (which runs its Wi-Fi) is not running; start it with &quot;sudo systemctl start NetworkManager&quot;, or attach the device</translation>
        </message>
        <message>
            <source>ヴェルモラ本体がつながっていないため、このコンピュータはクライアントソフトとして本体のネットワークに加わりますが、使える無線LANのインターフェース（NetworkManager と無線LAN機器）がありません。本体をつなぐか、無線LANをオンにしてください</source>
            <translation>no Velmora device is attached, so this computer would join a device's network as the client software, but no Wi-Fi interface is usable (NetworkManager with a Wi-Fi device); attach the device, or turn Wi-Fi on</translation>
        </message>
    </context>
    <context>
        <name>velmora-cli</name>
        <message>
            <source>velmora-cli: %1 から受け取りの返事がありません。もう一度送ります</source>
            <translation>velmora-cli: not confirmed by %1; sending again</translation>
        </message>
        <message>
            <source>velmora-cli: %1 から受け取りの返事がありません</source>
            <translation>velmora-cli: not confirmed by %1</translation>
        </message>
        <message>
            <source>%1：%2 個のファイルを届け、通知を送りました</source>
            <translation>%1: %2 files delivered, notice sent</translation>
        </message>
        <message>
            <source>%1（通知）</source>
            <translation>%1 (notice)</translation>
        </message>
        <message>
            <source>%1：失敗しました</source>
            <translation>%1: failed</translation>
        </message>
        <message>
            <source>%2 のポート %1 は応答しません（相手のソフトウェアは動いていますか？）</source>
            <translation>nothing answers on port %1 at %2 (is the software running there?)</translation>
        </message>
        <message>
            <source>%1 が応答しません（このネットワークにいますか？）</source>
            <translation>%1 does not answer (is it on this network?)</translation>
        </message>
        <message>
            <source>%1 に接続できません：%2</source>
            <translation>%1 cannot be reached: %2</translation>
        </message>
        <message>
            <source>（%1）</source>
            <translation> (%1)</translation>
        </message>
        <message>
            <source>（%1 は接続を受けましたが応答しませんでした。止まっているか忙しいのかもしれません）</source>
            <translation> (%1 took the connection but did not answer: stopped or busy?)</translation>
        </message>
        <message>
            <source>velmora-cli: “%1” はコピー先にすでにあります。--replace か --keep-both で決めてください</source>
            <translation>velmora-cli: &quot;%1&quot; already exists at the target; use --replace or --keep-both to settle it</translation>
        </message>
        <message>
            <source>velmora-cli: “%1” はコピー先にすでにあります。--merge か --keep-both で決めてください</source>
            <translation>velmora-cli: &quot;%1&quot; already exists at the target; use --merge or --keep-both to settle it</translation>
        </message>
        <message>
            <source>[r] 置き換える、[k] 両方残す、[s] スキップ、[c] キャンセル；R/K/S でこのあとすべて同じ</source>
            <translation>[r] replace, [k] keep both, [s] skip, [c] cancel; R/K/S for all</translation>
        </message>
        <message>
            <source>[m] 結合する、[k] 両方残す、[s] スキップ、[c] キャンセル；M/K/S でこのあとすべて同じ</source>
            <translation>[m] merge, [k] keep both, [s] skip, [c] cancel; M/K/S for all</translation>
        </message>
        <message>
            <source>velmora-cli: キャンセルしました</source>
            <translation>velmora-cli: cancelled</translation>
        </message>
        <message>
            <source>1 項目</source>
            <translation>1 item</translation>
        </message>
        <message>
            <source>%1 項目</source>
            <translation>%1 items</translation>
        </message>
        <message>
            <source>%1、%2 を %3 秒で（%4）</source>
            <translation>%1, %2 in %3 s (%4)</translation>
        </message>
        <message>
            <source>velmora-cli: %1 には値が要ります</source>
            <translation>velmora-cli: %1 needs a value</translation>
        </message>
        <message>
            <source>velmora-cli: %1 というオプションはありません（velmora-cli --help を見てください）</source>
            <translation>velmora-cli: unknown option %1 (see velmora-cli --help)</translation>
        </message>
        <message>
            <source>使いかた：velmora-cli %1</source>
            <translation>usage: velmora-cli %1</translation>
        </message>
        <message>
            <source>velmora-cli: %1 というコマンドはありません（velmora-cli --help を見てください）</source>
            <translation>velmora-cli: unknown command %1 (see velmora-cli --help)</translation>
        </message>
        <message>
            <source>%1 には値が要ります</source>
            <translation>%1 needs a value</translation>
        </message>
        <message>
            <source>%1 というオプションはありません</source>
            <translation>unknown option %1</translation>
        </message>
        <message>
            <source>velmora-cli %1: %2 は MEMBER:PATH の形ではありません</source>
            <translation>velmora-cli %1: %2 is not MEMBER:PATH</translation>
        </message>
        <message>
            <source>velmora-cli %1: 引数の数が違います（velmora-cli %1 --help を見てください）</source>
            <translation>velmora-cli %1: wrong number of arguments (see velmora-cli %1 --help)</translation>
        </message>
        <message>
            <source>velmora-cli members: %1 は ADDRESS か ADDRESS:PORT の形ではありません</source>
            <translation>velmora-cli members: %1 is not ADDRESS or ADDRESS:PORT</translation>
        </message>
        <message>
            <source>velmora-cli members: %1 の機器が HTTP で応答しません</source>
            <translation>velmora-cli members: the device at %1 does not answer over HTTP</translation>
        </message>
        <message>
            <source>velmora-cli members: %1 の機器が HTTP %2 を返しました</source>
            <translation>velmora-cli members: the device at %1 answered HTTP %2</translation>
        </message>
        <message>
            <source>velmora-cli members: %1 の機器は応答するメンバーを知りません</source>
            <translation>velmora-cli members: the device at %1 knows of no member that answers</translation>
        </message>
        <message>
            <source>%1	応答なし	%2</source>
            <translation>%1	unreachable	%2</translation>
        </message>
        <message>
            <source>%1	オンライン	%2	%3</source>
            <translation>%1	online	%2	%3</translation>
        </message>
        <message>
            <source>%1 は %2 秒以内に終わりませんでした</source>
            <translation>%1 did not finish within %2 s</translation>
        </message>
        <message>
            <source>%1 は接続を受けましたが応答しませんでした</source>
            <translation>%1 took the connection but did not answer</translation>
        </message>
        <message>
            <source>%1：キャンセルしました</source>
            <translation>%1: cancelled</translation>
        </message>
        <message>
            <source>velmora-cli find: --all には TEXT をひとつ指定します（velmora-cli find --help を見てください）</source>
            <translation>velmora-cli find: --all takes one TEXT (see velmora-cli find --help)</translation>
        </message>
        <message>
            <source>velmora-cli find: %1 は ADDRESS か ADDRESS:PORT の形ではありません</source>
            <translation>velmora-cli find: %1 is not ADDRESS or ADDRESS:PORT</translation>
        </message>
        <message>
            <source>velmora-cli find: %1 の機器は応答するメンバーを知りません</source>
            <translation>velmora-cli find: the device at %1 knows of no member that answers</translation>
        </message>
        <message>
            <source>velmora-cli find: %2 メンバーのうち %1 メンバーが応答しませんでした。そのファイルは一覧にありません</source>
            <translation>velmora-cli find: %1 of %2 members did not answer; their files are not listed</translation>
        </message>
        <message>
            <source>（%1 は %2 秒以内に終わりませんでした）</source>
            <translation> (%1 did not finish within %2 s)</translation>
        </message>
        <message>
            <source>velmora-cli %1: メンバーをひとつ指定してください（--help を見てください）</source>
            <translation>velmora-cli %1: needs one member (see --help)</translation>
        </message>
        <message>
            <source>識別子	%1</source>
            <translation>id	%1</translation>
        </message>
        <message>
            <source>名前	%1</source>
            <translation>name	%1</translation>
        </message>
        <message>
            <source>アドレス	%1</source>
            <translation>address	%1</translation>
        </message>
        <message>
            <source>ソフトウェア	%1</source>
            <translation>software	%1</translation>
        </message>
        <message>
            <source>サーバー</source>
            <translation>server</translation>
        </message>
        <message>
            <source>クライアント</source>
            <translation>client</translation>
        </message>
        <message>
            <source>モバイル</source>
            <translation>mobile</translation>
        </message>
        <message>
            <source>ディスク容量	%1</source>
            <translation>disk total	%1</translation>
        </message>
        <message>
            <source>空き容量	%1</source>
            <translation>disk free	%1</translation>
        </message>
        <message>
            <source>電波の強さ	%1</source>
            <translation>signal	%1</translation>
        </message>
        <message>
            <source>受信専用ボックス	%1</source>
            <translation>receive box	%1</translation>
        </message>
        <message>
            <source>容量 %1	使用 %2	空き %3</source>
            <translation>total %1	used %2	free %3</translation>
        </message>
        <message>
            <source>%1 というボックスはありません</source>
            <translation>there is no box %1</translation>
        </message>
        <message>
            <source>%1 はすでに使われています</source>
            <translation>%1 is taken</translation>
        </message>
        <message>
            <source>フォルダー %1 の名前を変えられませんでした：%2</source>
            <translation>the folder %1 could not be renamed: %2</translation>
        </message>
        <message>
            <source>ボックスの一覧を書き込めませんでした</source>
            <translation>the catalogue could not be written</translation>
        </message>
        <message>
            <source>%1 というボックスはすでにあります</source>
            <translation>there is a box %1 already</translation>
        </message>
        <message>
            <source>ボックス %1 を作れませんでした（ログを見てください）</source>
            <translation>box %1 could not be made (see the log)</translation>
        </message>
        <message>
            <source>velmora-cli boxes: ドライブのフォルダーをひとつ指定してください（--help を見てください）</source>
            <translation>velmora-cli boxes: needs one drive folder (see --help)</translation>
        </message>
        <message>
            <source>velmora-cli boxes: %1 はフォルダーではありません</source>
            <translation>velmora-cli boxes: %1 is not a folder</translation>
        </message>
        <message>
            <source>公開</source>
            <translation>published</translation>
        </message>
        <message>
            <source>非公開</source>
            <translation>private</translation>
        </message>
        <message>
            <source>velmora-cli members: データ共有サービス（velmorad）が動いていません。経路は設定されません</source>
            <translation>velmora-cli members: the data-sharing service (velmorad) is not running; no routes are set</translation>
        </message>
        <message>
            <source>velmora-cli members: %1 の機器がパスワードを受け付けませんでした（HTTP 401）。VELMORA_DEVICE_PASSWORD に正しいパスワードを入れてください</source>
            <translation>velmora-cli members: the device at %1 refused the device password (HTTP 401); give the right one in VELMORA_DEVICE_PASSWORD</translation>
        </message>
        <message>
            <source>velmora-cli members: メンバーを --member ADDRESS で、またはメンバーを知っている機器を --device ADDRESS[:PORT] で指定してください</source>
            <translation>velmora-cli members: name the members with --member ADDRESS, or the device that knows them with --device ADDRESS[:PORT]</translation>
        </message>
        <message>
            <source>velmora-cli mv: 新しい名前にはパスではなく名前を指定します（ほかの場所へは cp --move で移動します）</source>
            <translation>velmora-cli mv: the new name is a name, not a path (cp --move moves elsewhere)</translation>
        </message>
        <message>
            <source>velmora-cli ln: エイリアスは元の項目と同じメンバーに作ります</source>
            <translation>velmora-cli ln: an alias lives on the member of its item</translation>
        </message>
        <message>
            <source>velmora-cli %1: --replace と --keep-both は同時に使えません</source>
            <translation>velmora-cli %1: --replace and --keep-both exclude each other</translation>
        </message>
        <message>
            <source>velmora-cli %1: --skip は --replace や --keep-both と同時に使えません</source>
            <translation>velmora-cli %1: --skip excludes --replace and --keep-both</translation>
        </message>
        <message>
            <source>%1：このパターンには %2 回を超える一覧の取得が要ります</source>
            <translation>%1: the pattern takes more than %2 listings</translation>
        </message>
        <message>
            <source>%1：当てはまるものがありません</source>
            <translation>%1: no match</translation>
        </message>
        <message>
            <source>%1 を読めませんでした</source>
            <translation>%1 could not be read</translation>
        </message>
        <message>
            <source>velmora-cli %1: 標準出力：%2</source>
            <translation>velmora-cli %1: standard output: %2</translation>
        </message>
        <message>
            <source>velmora-cli %1: 一時フォルダーを作れません：%2</source>
            <translation>velmora-cli %1: no staging folder: %2</translation>
        </message>
        <message>
            <source>標準入力：</source>
            <translation>standard input: </translation>
        </message>
        <message>
            <source>velmora-cli %1: %2 はコピーしましたが、削除できませんでした</source>
            <translation>velmora-cli %1: %2 was copied but could not be removed</translation>
        </message>
        <message>
            <source>velmora-cli %1: %3 では %2 がすでに使われています。新しい名前でのコピーは、元の名前が空いているところでだけ行います</source>
            <translation>velmora-cli %1: %2 is taken on %3: this copies under a new name only where the source's own name is free</translation>
        </message>
        <message>
            <source>velmora-cli %1: &quot;-&quot; で送れるのはファイルひとつです</source>
            <translation>velmora-cli %1: &quot;-&quot; takes one file</translation>
        </message>
        <message>
            <source>velmora-cli %1: %2：フォルダー %3 はありません</source>
            <translation>velmora-cli %1: %2: the folder %3 does not exist</translation>
        </message>
        <message>
            <source>velmora-cli %1: %2：そのフォルダーはありません（新しい名前にできるのはひとつのコピー元だけです）</source>
            <translation>velmora-cli %1: %2: no such folder (a new name takes one source)</translation>
        </message>
        <message>
            <source>velmora-cli %1: %2 はフォルダーです。標準入力にはファイル名が要ります（%2/NAME）</source>
            <translation>velmora-cli %1: %2 is a folder: standard input needs a file name (%2/NAME)</translation>
        </message>
        <message>
            <source>フォルダーではありません</source>
            <translation>not a folder</translation>
        </message>
        <message>
            <source>velmora-cli %1: %2 はフォルダーです。標準出力に出せるのはファイルだけです</source>
            <translation>velmora-cli %1: %2 is a folder: only a file goes to standard output</translation>
        </message>
        <message>
            <source>velmora-cli %1: コピー元をひとつ以上と、コピー先のフォルダーを指定してください（--help を見てください）</source>
            <translation>velmora-cli %1: needs at least one source and a target folder (see --help)</translation>
        </message>
        <message>
            <source>velmora-cli %1: &quot;-&quot;（標準入力）はほかのコピー元と一緒には使えません</source>
            <translation>velmora-cli %1: &quot;-&quot; (standard input) is the only source</translation>
        </message>
        <message>
            <source>velmora-cli get: %1 は MEMBER:PATH の形ではありません</source>
            <translation>velmora-cli get: %1 is not MEMBER:PATH</translation>
        </message>
        <message>
            <source>velmora-cli get: コピー先はこのコンピュータのフォルダーです</source>
            <translation>velmora-cli get: the target is a folder on this computer</translation>
        </message>
        <message>
            <source>velmora-cli put: %1 はこのコンピュータのパスではありません</source>
            <translation>velmora-cli put: %1 is not a path on this computer</translation>
        </message>
        <message>
            <source>velmora-cli put: コピー先は MEMBER:FOLDER の形で指定します</source>
            <translation>velmora-cli put: the target is MEMBER:FOLDER</translation>
        </message>
        <message>
            <source>velmora-cli multicast: メンバーとファイルを指定してください（--help を見てください）</source>
            <translation>velmora-cli multicast: needs members and files (see --help)</translation>
        </message>
        <message>
            <source>velmora-cli multicast: %1 はこのコンピュータのファイルではありません</source>
            <translation>velmora-cli multicast: %1 is not a file on this computer</translation>
        </message>
        <message>
            <source>velmora-cli multicast: %1 ではサーバーソフトウェアが動いていないため、受信専用ボックスがありません</source>
            <translation>velmora-cli multicast: %1 runs no server software: it has no receive-only box</translation>
        </message>
        <message>
            <source>velmora-cli find: --timeout %1 は秒数（3600 まで）ではありません</source>
            <translation>velmora-cli find: --timeout %1 is not a number of seconds (up to 3600)</translation>
        </message>
        <message>
            <source>velmora-cli find: メンバーを --member ADDRESS で、またはメンバーを知っている機器を --device ADDRESS[:PORT] で指定してください</source>
            <translation>velmora-cli find: name the members with --member ADDRESS, or the device that knows them with --device ADDRESS[:PORT]</translation>
        </message>
        <message>
            <source>%1 はメンバーのアドレスでもホスト名でもありません</source>
            <translation>%1 is not a member's address or host name</translation>
        </message>
        <message>
            <source>%1 というメンバーは見つかりません（%2）</source>
            <translation>unknown member %1 (%2)</translation>
        </message>
        <message>
            <source>velmora-cli: %1 の保存データを開けません</source>
            <translation>velmora-cli: the store in %1 cannot be opened</translation>
        </message>
        <message>
            <source>velmora-cli chat: メンバーと本文を指定してください（--help を見てください）</source>
            <translation>velmora-cli chat: needs members and a text (see --help)</translation>
        </message>
        <message>
            <source>velmora-cli chat: 本文が空なので、何も送りませんでした</source>
            <translation>velmora-cli chat: the text is blank; nothing sent</translation>
        </message>
        <message>
            <source>velmora-cli chat: --retry には回数を指定します</source>
            <translation>velmora-cli chat: --retry takes a count</translation>
        </message>
        <message>
            <source>velmora-cli chat: %1 に届きませんでした。何も保存していません</source>
            <translation>velmora-cli chat: not delivered to %1; nothing kept</translation>
        </message>
        <message>
            <source>velmora-cli chat: 届けましたが、保存できませんでした：%1</source>
            <translation>velmora-cli chat: delivered, but not kept: %1</translation>
        </message>
        <message>
            <source>velmora-cli messages: 会話のキーはひとつまでです（--help を見てください）</source>
            <translation>velmora-cli messages: at most one conversation key (see --help)</translation>
        </message>
        <message>
            <source>velmora-cli messages: --day には YYYYMMDD と会話のキーが要ります</source>
            <translation>velmora-cli messages: --day takes YYYYMMDD and needs a conversation key</translation>
        </message>
        <message>
            <source>velmora-cli messages: --pending には会話のキーを付けません</source>
            <translation>velmora-cli messages: --pending takes no conversation key</translation>
        </message>
        <message>
            <source>velmora-cli messages: %1 に保存データがありません</source>
            <translation>velmora-cli messages: no store at %1</translation>
        </message>
        <message>
            <source>velmora-cli messages: %1 の保存データを開けません</source>
            <translation>velmora-cli messages: the store at %1 cannot be opened</translation>
        </message>
        <message>
            <source>%1 は IPv4 のアドレスではありません</source>
            <translation>%1 is not an IPv4 address</translation>
        </message>
        <message>
            <source>ポートが使われています（ほかのメンバーかプログラムが待ち受けています）</source>
            <translation>the port is taken (another member or program listens there)</translation>
        </message>
        <message>
            <source>%1 はこのコンピュータのアドレスではありません</source>
            <translation>%1 is not an address of this computer</translation>
        </message>
        <message>
            <source>1024 より小さいポートには特権が要ります</source>
            <translation>ports below 1024 need privileges</translation>
        </message>
        <message>
            <source>ボックスの名前はフォルダー名ひとつで、&quot;/&quot; も &quot;\&quot; も含みません</source>
            <translation>a box name is one folder name, without &quot;/&quot; or &quot;\&quot;</translation>
        </message>
        <message>
            <source>ボックスの名前は &quot;.&quot; で始まりません（そうしたフォルダーは隠されます）</source>
            <translation>a box name does not begin with &quot;.&quot; (such folders are hidden)</translation>
        </message>
        <message>
            <source>ボックスの名前に %1 は使えません（ボックスの一覧やほかのメンバーが扱えません）</source>
            <translation>a box name cannot hold %1 (the catalogue and other members could not carry it)</translation>
        </message>
        <message>
            <source>ボックス %1 を公開できませんでした（ログを見てください）</source>
            <translation>box %1 could not be published (see the log)</translation>
        </message>
        <message>
            <source>velmora-cli serve: --bind ADDRESS と --drive FOLDER を指定してください（--help を見てください）</source>
            <translation>velmora-cli serve: needs --bind ADDRESS and --drive FOLDER (see --help)</translation>
        </message>
        <message>
            <source>velmora-cli serve: %1 はフォルダーではありません</source>
            <translation>velmora-cli serve: %1 is not a folder</translation>
        </message>
        <message>
            <source>velmora-cli serve: ポートが正しくありません</source>
            <translation>velmora-cli serve: bad port</translation>
        </message>
        <message>
            <source>velmora-cli serve: --color には 0 から 6 を指定します</source>
            <translation>velmora-cli serve: --color takes 0 to 6</translation>
        </message>
        <message>
            <source>velmora-cli serve: %1:%2 で待ち受けられません：%3</source>
            <translation>velmora-cli serve: cannot listen on %1:%2: %3</translation>
        </message>
        <message>
            <source>velmora-cli serve: 止まりました</source>
            <translation>velmora-cli serve: stopped</translation>
        </message>
        <message>
            <source>&quot;%1&quot; はボックスの名前になりません</source>
            <translation>&quot;%1&quot; is not a box name</translation>
        </message>
        <message>
            <source>&quot;%1&quot; はこのソフトウェア自身のフォルダーです</source>
            <translation>&quot;%1&quot; is the software's own folder</translation>
        </message>
        <message>
            <source>--port %1 はポート番号（1 から 65535）ではありません</source>
            <translation>--port %1 is not a port (1 to 65535)</translation>
        </message>
        <message>
            <source>--bind %1 は IPv4 のアドレスではありません</source>
            <translation>--bind %1 is not an IPv4 address</translation>
        </message>
    </context>
</TS>
