<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>fernwick::About</name>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
</context>
<context>
    <name>fernwick::Form1</name>
    <message>
        <source>Fernwick is free to use. It is given as it is, without any warranty: you use it at your own risk, and neither Quorvane Software nor Marrowdale answers for any loss of data or other harm that comes of using it. Look at what a scan found before you remove anything.

Why junk files pile up
Programs write temporary files while they work and are meant to delete them when they are done. A program that crashes, a computer that is switched off in the middle of a job, or a careless installer leaves them behind, and over months they fill the drives and slow every search. Clean your drives at least once every 30 days.

Temporary files (*.tmp, *._mp, *.~*, ~*.*, *.*~, *.---)
Working copies that programs make while they edit or install something. Once the program has closed they are of no use.

Backup copies (*.bak, *.old)
The previous version of a file, kept when it was replaced. Keep them only while you might want to go back.

Disk-check fragments (*.chk)
Pieces of lost files that a disk check saved. They can rarely be read and can go.

Help-index files (*.gid)
Indexes that the help system builds the first time a help file is opened; they are built again when needed.

mscreate.dir
Empty marker files that some installers leave in every folder they create.

Newsgroup caches (0???????.nch)
Messages that a newsreader kept from newsgroups. It fetches them again when you need them.

Memory dumps (*.dmp)
Images of a program&apos;s memory, written when it crashed. Only a developer hunting the crash needs them.

Fernwick was first made by Marrowdale.</source>
        <translation>Fernwick ist kostenlos. Es wird so angeboten, wie es ist, ohne jede Gewähr: Sie benutzen es auf eigene Gefahr, und weder Quorvane Software noch Marrowdale haften für Datenverluste oder andere Schäden, die aus seiner Benutzung entstehen. Sehen Sie sich an, was eine Suche gefunden hat, bevor Sie etwas entfernen.

Warum sich Datenmüll ansammelt
Programme schreiben während der Arbeit temporäre Dateien und sollen sie löschen, wenn sie fertig sind. Ein Programm, das abstürzt, ein Computer, der mitten in einer Arbeit ausgeschaltet wird, oder ein nachlässiges Installationsprogramm lässt sie zurück, und über Monate füllen sie die Laufwerke und verlangsamen jede Suche. Räumen Sie Ihre Laufwerke mindestens alle 30 Tage auf.

Temporäre Dateien (*.tmp, *._mp, *.~*, ~*.*, *.*~, *.---)
Arbeitskopien, die Programme anlegen, während sie etwas bearbeiten oder installieren. Ist das Programm beendet, nützen sie nichts mehr.

Sicherungskopien (*.bak, *.old)
Die vorige Fassung einer Datei, aufbewahrt, als sie ersetzt wurde. Behalten Sie sie nur, solange Sie vielleicht zurück möchten.

Bruchstücke der Datenträgerprüfung (*.chk)
Teile verlorener Dateien, die eine Datenträgerprüfung gerettet hat. Sie sind selten lesbar und können weg.

Hilfe-Indexdateien (*.gid)
Verzeichnisse, die das Hilfesystem anlegt, wenn eine Hilfedatei zum ersten Mal geöffnet wird; sie werden bei Bedarf neu angelegt.

mscreate.dir
Leere Markierungsdateien, die manche Installationsprogramme in jedem angelegten Ordner hinterlassen.

Newsgroup-Zwischenspeicher (0???????.nch)
Nachrichten aus Newsgroups, die ein Newsreader aufbewahrt hat. Er lädt sie erneut, wenn Sie sie brauchen.

Speicherabbilder (*.dmp)
Abbilder des Speichers eines Programms, geschrieben, als es abstürzte. Nur wer als Entwickler dem Absturz nachgeht, braucht sie.

Fernwick wurde ursprünglich von Marrowdale entwickelt.</translation>
    </message>
    <message>
        <source>&amp;Status</source>
        <translation>&amp;Status</translation>
    </message>
    <message>
        <source>Show Status</source>
        <translation>Status anzeigen</translation>
    </message>
    <message>
        <source>S&amp;can</source>
        <translation>S&amp;uchen</translation>
    </message>
    <message>
        <source>Start Scan Now</source>
        <translation>Jetzt nach Datenmüll suchen</translation>
    </message>
    <message>
        <source>&amp;Results</source>
        <translation>&amp;Ergebnisse</translation>
    </message>
    <message>
        <source>View Results</source>
        <translation>Ergebnisse ansehen</translation>
    </message>
    <message>
        <source>Se&amp;ttings</source>
        <translation>Einstellun&amp;gen</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>Ü&amp;ber</translation>
    </message>
    <message>
        <source>About Fernwick</source>
        <translation>Über Fernwick</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>Beende&amp;n</translation>
    </message>
    <message>
        <source>Exit to Windows</source>
        <translation>Fernwick beenden</translation>
    </message>
    <message>
        <source>Pages</source>
        <translation>Seiten</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Scan</source>
        <translation>Suchlauf</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>Ergebnis</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Usage Statistics</source>
        <translation>Nutzungsstatistik</translation>
    </message>
    <message>
        <source>Last System Scan</source>
        <translation>Letzte Suche</translation>
    </message>
    <message>
        <source>Objects Found Total</source>
        <translation>Gefundene Objekte gesamt</translation>
    </message>
    <message>
        <source>Total Fernwick Scans</source>
        <translation>Suchläufe insgesamt</translation>
    </message>
    <message>
        <source>Objects Removed List</source>
        <translation>Liste entfernter Objekte</translation>
    </message>
    <message>
        <source>Open List</source>
        <translation>Liste öffnen</translation>
    </message>
    <message>
        <source>Open Objects Removed List</source>
        <translation>Liste der entfernten Objekte öffnen</translation>
    </message>
    <message>
        <source>System Information</source>
        <translation>Systeminformationen</translation>
    </message>
    <message>
        <source>Computer Name</source>
        <translation>Computername</translation>
    </message>
    <message>
        <source>Processor</source>
        <translation>Prozessor</translation>
    </message>
    <message>
        <source>Processor Name</source>
        <translation>Prozessorname</translation>
    </message>
    <message>
        <source>Oporating System</source>
        <translation>Betriebssystem</translation>
    </message>
    <message>
        <source>User Name</source>
        <translation>Benutzername</translation>
    </message>
    <message>
        <source>Files found so far</source>
        <translation>Bisher gefundene Dateien</translation>
    </message>
    <message>
        <source>Scanned Folders</source>
        <translation>Durchsuchte Ordner</translation>
    </message>
    <message>
        <source>Objects Found</source>
        <translation>Gefundene Objekte</translation>
    </message>
    <message>
        <source>Sca&amp;n</source>
        <translation>Sta&amp;rten</translation>
    </message>
    <message>
        <source>St&amp;op</source>
        <translation>St&amp;opp</translation>
    </message>
    <message>
        <source>N&amp;ext</source>
        <translation>&amp;Weiter</translation>
    </message>
    <message>
        <source>Found files</source>
        <translation>Gefundene Dateien</translation>
    </message>
    <message>
        <source>Se&amp;lect All</source>
        <translation>&amp;Alle auswählen</translation>
    </message>
    <message>
        <source>Re&amp;move Selected</source>
        <translation>Auswahl ent&amp;fernen</translation>
    </message>
    <message>
        <source>&amp;Undo Last Removal</source>
        <translation>&amp;Rückgängig</translation>
    </message>
    <message>
        <source>Moves the files of the last removal back from the Trash</source>
        <translation>Holt die Dateien der letzten Entfernung aus dem Papierkorb zurück</translation>
    </message>
    <message>
        <source>Moves the files of the last removal back from the Recycle Bin</source>
        <translation>Holt die Dateien der letzten Entfernung aus dem Papierkorb zurück</translation>
    </message>
    <message>
        <source>&amp;Finish</source>
        <translation>Fer&amp;tig</translation>
    </message>
    <message>
        <source>More Scanning Options</source>
        <translation>Weitere Suchoptionen</translation>
    </message>
    <message>
        <source>Path &amp;&amp; Attributes</source>
        <translation>Pfad &amp;&amp; Attribute</translation>
    </message>
    <message>
        <source>Search Path:</source>
        <translation>Suchpfad:</translation>
    </message>
    <message>
        <source>Search path</source>
        <translation>Suchpfad</translation>
    </message>
    <message>
        <source>Protected Places ...</source>
        <translation>Geschützte Orte ...</translation>
    </message>
    <message>
        <source>Folders whose files are listed but never removed</source>
        <translation>Ordner, deren Dateien aufgelistet, aber nie entfernt werden</translation>
    </message>
    <message>
        <source>Browse ...</source>
        <translation>Auswählen ...</translation>
    </message>
    <message>
        <source>Excluded Folders ...</source>
        <translation>Ausgeschlossene Ordner ...</translation>
    </message>
    <message>
        <source>Folders a scan never enters</source>
        <translation>Ordner, die eine Suche nie betritt</translation>
    </message>
    <message>
        <source>&amp;Managed Folders ...</source>
        <translation>&amp;Verwaltete Ordner ...</translation>
    </message>
    <message>
        <source>Folders whose contents belong to a tool (node_modules, .git, ...), left out of a scan</source>
        <translation>Ordner, deren Inhalt einem Werkzeug gehört (node_modules, .git, ...), von der Suche ausgelassen</translation>
    </message>
    <message>
        <source>Keep files changed in the last</source>
        <translation>Dateien jünger als</translation>
    </message>
    <message>
        <source>Days to keep recently changed files</source>
        <translation>Tage, in denen geänderte Dateien behalten werden</translation>
    </message>
    <message>
        <source>Files changed within this many days are kept, not offered for removal (0: off)</source>
        <translation>Dateien, die in so vielen Tagen geändert wurden, bleiben erhalten und werden nicht zum Entfernen angeboten (0: aus)</translation>
    </message>
    <message>
        <source>days</source>
        <translation>Tage behalten</translation>
    </message>
    <message>
        <source>File Attributes:</source>
        <translation>Dateiattribute:</translation>
    </message>
    <message>
        <source>File attributes</source>
        <translation>Dateiattribute</translation>
    </message>
    <message>
        <source>Drive Type</source>
        <translation>Laufwerksart</translation>
    </message>
    <message>
        <source>Include Hard Disk Drives</source>
        <translation>Festplatten</translation>
    </message>
    <message>
        <source>Include Removable Drives</source>
        <translation>Wechseldatenträger</translation>
    </message>
    <message>
        <source>Include CD-Rom Drives</source>
        <translation>CD-ROM-Laufwerke</translation>
    </message>
    <message>
        <source>Include Network Drives</source>
        <translation>Netzlaufwerke</translation>
    </message>
    <message>
        <source>Include RAM-Disk Drives</source>
        <translation>RAM-Disks</translation>
    </message>
    <message>
        <source>Scan Options:</source>
        <translation>Suchoptionen:</translation>
    </message>
    <message>
        <source>Scan All Drives by Type</source>
        <translation>Laufwerke nach Art</translation>
    </message>
    <message>
        <source>Include Subdirectories</source>
        <translation>Mit Unterordnern</translation>
    </message>
    <message>
        <source>Scan Deepness:</source>
        <translation>Suchtiefe:</translation>
    </message>
    <message>
        <source>Scan depth</source>
        <translation>Suchtiefe</translation>
    </message>
    <message>
        <source>T&amp;hreads:</source>
        <translation>&amp;Threads:</translation>
    </message>
    <message>
        <source>Automatic</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>Threads</source>
        <translation>Threads</translation>
    </message>
    <message>
        <source>Threads that read folders ahead of the scan; Automatic picks by the number of cores and the kind of disk</source>
        <translation>Threads, die Ordner vor der Suche vorauslesen; Auto wählt nach der Zahl der Kerne und der Art des Datenträgers</translation>
    </message>
    <message>
        <source>Move removed files to the Trash</source>
        <translation>Entfernte Dateien in den Papierkorb</translation>
    </message>
    <message>
        <source>Move removed files to the Recycle Bin</source>
        <translation>Entfernte Dateien in den Papierkorb</translation>
    </message>
    <message>
        <source>Removed files go to the Trash, from where they can be restored</source>
        <translation>Entfernte Dateien kommen in den Papierkorb, aus dem sie wiederhergestellt werden können</translation>
    </message>
    <message>
        <source>Removed files go to the Recycle Bin, from where they can be restored</source>
        <translation>Entfernte Dateien kommen in den Papierkorb, aus dem sie wiederhergestellt werden können</translation>
    </message>
    <message>
        <source>Version 2.00.2006</source>
        <translation>Version 2.00.2006</translation>
    </message>
    <message>
        <source>Fernwick is the property of Quorvane Software.</source>
        <translation>Fernwick ist Eigentum von Quorvane Software.</translation>
    </message>
    <message>
        <source>Product ID: FW-200-2006-QS</source>
        <translation>Produkt-ID: FW-200-2006-QS</translation>
    </message>
    <message>
        <source>Credits</source>
        <translation>Mitwirkende</translation>
    </message>
    <message>
        <source>Written by Quorvane Software, after Marrowdale&apos;s Fernwick.</source>
        <translation>Geschrieben von Quorvane Software, nach dem Fernwick von Marrowdale.</translation>
    </message>
    <message>
        <source>Questions and suggestions are welcome:</source>
        <translation>Fragen und Anregungen sind willkommen:</translation>
    </message>
    <message>
        <source>Quorvane Software on the web</source>
        <translation>Quorvane Software im Internet</translation>
    </message>
    <message>
        <source>Write to Quorvane Software</source>
        <translation>An Quorvane Software schreiben</translation>
    </message>
    <message>
        <source>Thank You for Using Marrowdale - Fernwick 2.0</source>
        <translation>Danke, dass Sie Marrowdale - Fernwick 2.0 benutzen</translation>
    </message>
    <message>
        <source>No Results found in the Last Scan...</source>
        <translation>Die letzte Suche hat nichts gefunden ...</translation>
    </message>
    <message>
        <source>The removal log could not be written:
%1
%2</source>
        <translation>Das Entfernungsprotokoll konnte nicht geschrieben werden:
%1
%2</translation>
    </message>
    <message>
        <source>The record of the last removal could not be kept:
%1
%2

The files are in the Trash, from where the file manager can restore them.</source>
        <translation>Die Aufzeichnung der letzten Entfernung konnte nicht gespeichert werden:
%1
%2

Die Dateien liegen im Papierkorb, aus dem der Dateimanager sie wiederherstellen kann.</translation>
    </message>
    <message>
        <source>The record of the last removal could not be kept:
%1
%2

The files are in the Recycle Bin, from where Explorer can restore them.</source>
        <translation>Die Aufzeichnung der letzten Entfernung konnte nicht gespeichert werden:
%1
%2

Die Dateien liegen im Papierkorb, aus dem der Explorer sie wiederherstellen kann.</translation>
    </message>
    <message>
        <source>The record of the last removal could not be emptied:
%1
%2

&quot;Undo Last Removal&quot; may bring back the files of an earlier removal.</source>
        <translation>Die Aufzeichnung der letzten Entfernung konnte nicht geleert werden:
%1
%2

»Rückgängig« kann die Dateien einer früheren Entfernung zurückholen.</translation>
    </message>
    <message>
        <source>

Remove the files without a record?</source>
        <translation>

Die Dateien ohne Aufzeichnung entfernen?</translation>
    </message>
    <message>
        <source>Do you wan to delete all files?</source>
        <translation>Möchten Sie alle Dateien löschen?</translation>
    </message>
    <message>
        <source>Confirmation to delete</source>
        <translation>Löschen bestätigen</translation>
    </message>
    <message>
        <source>1 file</source>
        <translation>1 Datei</translation>
    </message>
    <message>
        <source>%1 files</source>
        <translation>%1 Dateien</translation>
    </message>
    <message>
        <source>%1 bytes (%2 MB)</source>
        <translation>%1 Byte (%2 MB)</translation>
    </message>
    <message>
        <source>They go to the Trash, from where they can be restored.</source>
        <translation>Sie kommen in den Papierkorb, aus dem sie wiederhergestellt werden können.</translation>
    </message>
    <message>
        <source>They go to the Recycle Bin, from where they can be restored.</source>
        <translation>Sie kommen in den Papierkorb, aus dem sie wiederhergestellt werden können.</translation>
    </message>
    <message>
        <source>They are deleted for good, not moved to the Trash.</source>
        <translation>Sie werden endgültig gelöscht, nicht in den Papierkorb verschoben.</translation>
    </message>
    <message>
        <source>They are deleted for good, not moved to the Recycle Bin.</source>
        <translation>Sie werden endgültig gelöscht, nicht in den Papierkorb verschoben.</translation>
    </message>
    <message>
        <source>%1 ticked, %2. %3</source>
        <translation>%1 angekreuzt, %2. %3</translation>
    </message>
    <message numerus="yes">
        <source>Total Space Recovered : %1 Bytes [%2 MB] Found in%n Files</source>
        <translation>
            <numerusform>Freigegebener Speicher: %1 Byte [%2 MB] in %n Datei</numerusform>
            <numerusform>Freigegebener Speicher: %1 Byte [%2 MB] in %n Dateien</numerusform>
        </translation>
    </message>
    <message>
        <source>[ %1] Files not Removed...</source>
        <translation>[ %1] Dateien nicht entfernt ...</translation>
    </message>
    <message>
        <source>%1 files have no record in the removal log:
%2
%3</source>
        <translation>%1 Dateien fehlen im Entfernungsprotokoll:
%2
%3</translation>
    </message>
    <message numerus="yes">
        <source>Restored from the Trash : %n Files</source>
        <translation>
            <numerusform>Aus dem Papierkorb wiederhergestellt: %n Datei</numerusform>
            <numerusform>Aus dem Papierkorb wiederhergestellt: %n Dateien</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Restored from the Recycle Bin : %n Files</source>
        <translation>
            <numerusform>Aus dem Papierkorb wiederhergestellt: %n Datei</numerusform>
            <numerusform>Aus dem Papierkorb wiederhergestellt: %n Dateien</numerusform>
        </translation>
    </message>
    <message>
        <source>[ %1] Files not Restored...
</source>
        <translation>[ %1] Dateien nicht wiederhergestellt ...
</translation>
    </message>
    <message>
        <source>... and %1 more</source>
        <translation>... und %1 weitere</translation>
    </message>
    <message>
        <source>Tick Every File in This &amp;Folder</source>
        <translation>Alle Dateien in diesem &amp;Ordner ankreuzen</translation>
    </message>
    <message>
        <source>Tick Every File of This &amp;Pattern</source>
        <translation>Alle Dateien mit diesem &amp;Muster ankreuzen</translation>
    </message>
    <message>
        <source>&amp;Untick All</source>
        <translation>Alle Kreuze &amp;entfernen</translation>
    </message>
    <message>
        <source>&amp;Open Containing Folder</source>
        <translation>Enthaltenden Ordner ö&amp;ffnen</translation>
    </message>
    <message>
        <source>No file manager could be started for:
%1</source>
        <translation>Für diesen Ordner ließ sich kein Dateimanager starten:
%1</translation>
    </message>
    <message>
        <source>&amp;Copy Path</source>
        <translation>Pfad &amp;kopieren</translation>
    </message>
    <message>
        <source>The list could not be saved as:
%1
%2</source>
        <translation>Die Liste konnte nicht gespeichert werden als:
%1
%2</translation>
    </message>
    <message numerus="yes">
        <source>List saved : %n Files</source>
        <translation>
            <numerusform>Liste gespeichert: %n Datei</numerusform>
            <numerusform>Liste gespeichert: %n Dateien</numerusform>
        </translation>
    </message>
    <message>
        <source>Resu&amp;me</source>
        <translation>&amp;Fortsetzen</translation>
    </message>
    <message>
        <source>Scan Paused ...</source>
        <translation>Suche angehalten ...</translation>
    </message>
    <message>
        <source>&amp;Pause</source>
        <translation>&amp;Anhalten</translation>
    </message>
    <message>
        <source>Searching....</source>
        <translation>Suche läuft ...</translation>
    </message>
    <message>
        <source>%1 Sec.</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>No Drive List</source>
        <translation>Keine Laufwerksliste</translation>
    </message>
    <message>
        <source>Path not found</source>
        <translation>Pfad nicht gefunden</translation>
    </message>
    <message>
        <source>Restoring files ... %1 of %2</source>
        <translation>Dateien werden wiederhergestellt ... %1 von %2</translation>
    </message>
    <message>
        <source>Removing files ... %1 of %2</source>
        <translation>Dateien werden entfernt ... %1 von %2</translation>
    </message>
    <message>
        <source>Scan Completed ...</source>
        <translation>Suche abgeschlossen ...</translation>
    </message>
    <message>
        <source>Out of memory: the scan was stopped.</source>
        <translation>Kein Speicher mehr frei: Die Suche wurde angehalten.</translation>
    </message>
    <message>
        <source>Out of memory</source>
        <translation>Kein Speicher mehr</translation>
    </message>
    <message>
        <source>The files found until then are listed.</source>
        <translation>Die bis dahin gefundenen Dateien sind aufgelistet.</translation>
    </message>
    <message>
        <source>Total Found: %1</source>
        <translation>Gefunden: %1</translation>
    </message>
    <message>
        <source>Scan Complete: %1</source>
        <translation>Suche fertig: %1</translation>
    </message>
    <message>
        <source>Total Scan Time: %1 Sec.</source>
        <translation>Suchdauer: %1 s</translation>
    </message>
    <message numerus="yes">
        <source>%1 Bytes [%2 MB] Found in%n Files</source>
        <translation>
            <numerusform>%1 Byte [%2 MB] in %n Datei gefunden</numerusform>
            <numerusform>%1 Byte [%2 MB] in %n Dateien gefunden</numerusform>
        </translation>
    </message>
    <message>
        <source>The protected places could not be saved in %1: %2.</source>
        <translation>Die geschützten Orte konnten nicht in %1 gespeichert werden: %2.</translation>
    </message>
    <message>
        <source>The excluded folders could not be saved in %1: %2.</source>
        <translation>Die ausgeschlossenen Ordner konnten nicht in %1 gespeichert werden: %2.</translation>
    </message>
    <message>
        <source>The managed folders could not be saved in %1: %2.</source>
        <translation>Die verwalteten Ordner konnten nicht in %1 gespeichert werden: %2.</translation>
    </message>
    <message>
        <source>The setting could not be saved in %1: %2.</source>
        <translation>Die Einstellung konnte nicht in %1 gespeichert werden: %2.</translation>
    </message>
    <message>
        <source>Select Directory</source>
        <translation>Ordner auswählen</translation>
    </message>
    <message>
        <source>Filters in force</source>
        <translation>Aktive Filter</translation>
    </message>
    <message>
        <source>No file is ticked: nothing to remove.</source>
        <translation>Keine Datei angekreuzt: nichts zu entfernen.</translation>
    </message>
    <message>
        <source>No program could be started to open the removal log:
%1</source>
        <translation>Für das Entfernungsprotokoll ließ sich kein Programm starten:
%1</translation>
    </message>
    <message>
        <source>The drives could not be listed.</source>
        <translation>Die Laufwerke konnten nicht aufgelistet werden.</translation>
    </message>
    <message>
        <source>Path not found: %1</source>
        <translation>Pfad nicht gefunden: %1</translation>
    </message>
    <message>
        <source>The search path is empty: it names no folder.</source>
        <translation>Der Suchpfad ist leer: er nennt keinen Ordner.</translation>
    </message>
    <message>
        <source>Type a folder into &quot;Search Path:&quot; on the Settings page or pick one with &quot;Browse ...&quot;.</source>
        <translation>Geben Sie auf der Seite „Einstellungen“ unter „Suchpfad:“ einen Ordner ein oder wählen Sie einen mit „Auswählen ...“.</translation>
    </message>
    <message>
        <source>Select an entry of &quot;File Attributes:&quot; on the Settings page.</source>
        <translation>Wählen Sie auf der Seite „Einstellungen“ einen Eintrag unter „Dateiattribute:“.</translation>
    </message>
    <message>
        <source>No pattern list is selected in &quot;File Attributes:&quot;: the scan would match nothing.</source>
        <translation>Unter „Dateiattribute:“ ist keine Musterliste gewählt: die Suche fände nichts.</translation>
    </message>
    <message>
        <source>The selected pattern list is empty: it would match nothing.</source>
        <translation>Die gewählte Musterliste ist leer: sie passt auf nichts.</translation>
    </message>
    <message>
        <source>1 excluded folder</source>
        <translation>1 ausgeschlossener Ordner</translation>
    </message>
    <message>
        <source>%1 excluded folders</source>
        <translation>%1 ausgeschlossene Ordner</translation>
    </message>
    <message>
        <source>1 folder managed by a tool (%1)</source>
        <translation>1 von einem Werkzeug verwalteter Ordner (%1)</translation>
    </message>
    <message>
        <source>%1 folders managed by tools (%2)</source>
        <translation>%1 von Werkzeugen verwaltete Ordner (%2)</translation>
    </message>
    <message>
        <source>1 tool folder</source>
        <translation>1 Werkzeugordner</translation>
    </message>
    <message>
        <source>%1 tool folders</source>
        <translation>%1 Werkzeugordner</translation>
    </message>
    <message>
        <source>files changed in the last day</source>
        <translation>Dateien jünger als 1 Tag</translation>
    </message>
    <message>
        <source>files changed in the last %1 days</source>
        <translation>Dateien jünger als %1 Tage</translation>
    </message>
    <message>
        <source>Left out: %1</source>
        <translation>Ausgelassen: %1</translation>
    </message>
    <message>
        <source>Leftovers, checked</source>
        <translation>Reste, geprüft</translation>
    </message>
    <message>
        <source>No kind of leftover could be read from the catalogues.</source>
        <translation>Aus den Katalogen ließ sich keine Art von Resten lesen.</translation>
    </message>
    <message>
        <source>Each file is checked to be the leftover its name says: %1.</source>
        <translation>Jede Datei wird geprüft, ob sie der Rest ist, den ihr Name nennt: %1.</translation>
    </message>
    <message>
        <source>No kind of leftover could be read from the catalogues: the scan would check nothing.</source>
        <translation>Aus den Katalogen ließ sich keine Art von Resten lesen: die Suche prüfte nichts.</translation>
    </message>
    <message>
        <source>1 file looks like junk by name but is not</source>
        <translation>1 Datei sieht dem Namen nach wie Datenmüll aus, ist es aber nicht</translation>
    </message>
    <message numerus="yes">
        <source>%n files look like junk by name but are not</source>
        <translation>
            <numerusform>%n Datei sieht dem Namen nach wie Datenmüll aus, ist es aber nicht</numerusform>
            <numerusform>%n Dateien sehen dem Namen nach wie Datenmüll aus, sind es aber nicht</numerusform>
        </translation>
    </message>
    <message>
        <source>These catalogues of leftover kinds could not be read, and their kinds were not checked:
%1</source>
        <translation>Diese Kataloge der Arten von Resten ließen sich nicht lesen, und ihre Arten wurden nicht geprüft:
%1</translation>
    </message>
</context>
<context>
    <name>fernwick::FoundFilesModel</name>
    <message>
        <source>In a protected place: never removed</source>
        <translation>An einem geschützten Ort: wird nie entfernt</translation>
    </message>
    <message>
        <source>Size[b]</source>
        <translation>Größe[B]</translation>
    </message>
    <message>
        <source>Size (b)</source>
        <translation>Größe (B)</translation>
    </message>
    <message>
        <source>File Name</source>
        <translation>Dateiname</translation>
    </message>
    <message>
        <source>Path</source>
        <translation>Pfad</translation>
    </message>
    <message>
        <source>Pattern</source>
        <translation>Muster</translation>
    </message>
    <message>
        <source>Reason</source>
        <translation>Grund</translation>
    </message>
</context>
<context>
    <name>fernwick::ListExport</name>
    <message>
        <source>the name ends neither in .csv nor in .jsonl or .json</source>
        <translation>der Name endet weder auf .csv noch auf .jsonl oder .json</translation>
    </message>
</context>
<context>
    <name>fernwick::QtServices</name>
    <message>
        <source>Excluded Folders</source>
        <translation>Ausgeschlossene Ordner</translation>
    </message>
    <message>
        <source>Managed Folders</source>
        <translation>Verwaltete Ordner</translation>
    </message>
    <message>
        <source>A scan leaves out these folders, whose contents belong to a tool that removes them itself.
One a line: a name (node_modules) for every folder of that name, */NAME for every folder
that holds a file NAME (*/pyvenv.cfg), or a folder&apos;s path (~/.m2, $GOMODCACHE).
The list applies from the next scan.</source>
        <translation>Eine Suche lässt diese Ordner aus: ihr Inhalt gehört einem Werkzeug, das ihn selbst entfernt.
Einer je Zeile: ein Name (node_modules) für jeden Ordner dieses Namens, */NAME für jeden Ordner,
der eine Datei NAME enthält (*/pyvenv.cfg), oder der Pfad eines Ordners (~/.m2, $GOMODCACHE).
Die Liste gilt ab der nächsten Suche.</translation>
    </message>
    <message>
        <source>Protected Places</source>
        <translation>Geschützte Orte</translation>
    </message>
    <message>
        <source>A scan never enters these folders nor anything below them.
One folder a line.
The list applies from the next scan.</source>
        <translation>Eine Suche betritt diese Ordner und alles darunter nie.
Ein Ordner je Zeile.
Die Liste gilt ab der nächsten Suche.</translation>
    </message>
    <message>
        <source>Files in these folders and below them are found and listed, but never removed.
One folder a line; a line that starts with ! takes a folder out again.
The list applies from the next scan.</source>
        <translation>Dateien in diesen Ordnern und darunter werden gefunden und aufgelistet, aber nie entfernt.
Ein Ordner je Zeile; eine Zeile, die mit ! beginnt, nimmt einen Ordner wieder heraus.
Die Liste gilt ab der nächsten Suche.</translation>
    </message>
    <message>
        <source>Save List</source>
        <translation>Liste speichern</translation>
    </message>
    <message>
        <source>&amp;All rows (%1)</source>
        <translation>&amp;Alle Zeilen (%1)</translation>
    </message>
    <message>
        <source>Only the &amp;ticked rows (%1)</source>
        <translation>Nur die ange&amp;kreuzten Zeilen (%1)</translation>
    </message>
    <message>
        <source>A name ending in .csv saves CSV; .jsonl or .json, JSON Lines.</source>
        <translation>Ein Name auf .csv speichert CSV, einer auf .jsonl oder .json JSON Lines.</translation>
    </message>
    <message>
        <source>CSV (*.csv)</source>
        <translation>CSV (*.csv)</translation>
    </message>
    <message>
        <source>JSON Lines (*.jsonl *.json)</source>
        <translation>JSON Lines (*.jsonl *.json)</translation>
    </message>
    <message>
        <source>it is a link, which is not followed</source>
        <translation>es ist eine Verknüpfung, der nicht gefolgt wird</translation>
    </message>
    <message>
        <source>it is a folder</source>
        <translation>es ist ein Ordner</translation>
    </message>
    <message>
        <source>it is not a plain file</source>
        <translation>es ist keine gewöhnliche Datei</translation>
    </message>
    <message>
        <source>it cannot be written</source>
        <translation>es kann nicht geschrieben werden</translation>
    </message>
</context>
<context>
    <name>fernwick::cRemoval</name>
    <message>
        <source>the system gave no reason</source>
        <translation>das System nannte keinen Grund</translation>
    </message>
</context>
<context>
    <name>fernwick::cUsageStatistics</name>
    <message>
        <source>it cannot be written</source>
        <translation>es kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>The usage statistics could not be saved in %1: %2.
They are counted on until Fernwick ends.</source>
        <translation>Die Nutzungsstatistik konnte nicht in %1 gespeichert werden: %2.
Sie wird weitergezählt, bis Fernwick endet.</translation>
    </message>
</context>
</TS>
