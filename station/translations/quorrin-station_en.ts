<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>TJobEditor</name>
    <message>
        <source>Job editor</source>
        <translation>Job editor</translation>
    </message>
    <message>
        <source>New</source>
        <translation>New</translation>
    </message>
    <message>
        <source>Open...</source>
        <translation>Open...</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Save as...</source>
        <translation>Save as...</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Slave ID</source>
        <translation>Slave ID</translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation>Browse...</translation>
    </message>
    <message>
        <source>Image file</source>
        <translation>Image file</translation>
    </message>
    <message>
        <source>Memory model</source>
        <translation>Memory model</translation>
    </message>
    <message>
        <source>no serial number</source>
        <translation>no serial number</translation>
    </message>
    <message>
        <source>Series</source>
        <translation>Series</translation>
    </message>
    <message>
        <source>Board suffix</source>
        <translation>Board suffix</translation>
    </message>
    <message>
        <source>empty: sent as FF</source>
        <translation>empty: sent as FF</translation>
    </message>
    <message>
        <source>Year</source>
        <translation>Year</translation>
    </message>
    <message>
        <source>Month</source>
        <translation>Month</translation>
    </message>
    <message>
        <source>Number</source>
        <translation>Number</translation>
    </message>
    <message>
        <source>Hour meters</source>
        <translation>Hour meters</translation>
    </message>
    <message>
        <source>No hour step</source>
        <translation>No hour step</translation>
    </message>
    <message>
        <source>Model</source>
        <translation>Model</translation>
    </message>
    <message>
        <source>Total hours</source>
        <translation>Total hours</translation>
    </message>
    <message>
        <source>Total minutes</source>
        <translation>Total minutes</translation>
    </message>
    <message>
        <source>Load hours</source>
        <translation>Load hours</translation>
    </message>
    <message>
        <source>Load minutes</source>
        <translation>Load minutes</translation>
    </message>
    <message>
        <source>kWh</source>
        <translation>kWh</translation>
    </message>
    <message>
        <source>kWh fraction</source>
        <translation>kWh fraction</translation>
    </message>
    <message>
        <source>Open job</source>
        <translation>Open job</translation>
    </message>
    <message>
        <source>Jobs (*.quorrin-job);;All files (*)</source>
        <translation>Jobs (*.quorrin-job);;All files (*)</translation>
    </message>
    <message>
        <source>Job not opened</source>
        <translation>Job not opened</translation>
    </message>
    <message>
        <source>A station would refuse this job as it is: %1</source>
        <translation>A station would refuse this job as it is: %1</translation>
    </message>
    <message>
        <source>Not saved: %1</source>
        <translation>Not saved: %1</translation>
    </message>
    <message>
        <source>Job not saved</source>
        <translation>Job not saved</translation>
    </message>
    <message>
        <source>Saved %1</source>
        <translation>Saved %1</translation>
    </message>
    <message>
        <source>Save job</source>
        <translation>Save job</translation>
    </message>
    <message>
        <source>Choose the image</source>
        <translation>Choose the image</translation>
    </message>
    <message>
        <source>Memory files (*.txt *.hex);;All files (*)</source>
        <translation>Memory files (*.txt *.hex);;All files (*)</translation>
    </message>
    <message>
        <source>New job, not saved yet</source>
        <translation>New job, not saved yet</translation>
    </message>
    <message>
        <source>Job file: %1</source>
        <translation>Job file: %1</translation>
    </message>
    <message>
        <source>The job cannot be opened.</source>
        <translation>The job cannot be opened.</translation>
    </message>
    <message>
        <source>%1 holds %2, which no row of its box shows: it is kept as the job gives it until you pick a row.</source>
        <translation>%1 holds %2, which no row of its box shows: it is kept as the job gives it until you pick a row.</translation>
    </message>
    <message>
        <source>The job is not saved: a value does not check.</source>
        <translation>The job is not saved: a value does not check.</translation>
    </message>
    <message>
        <source>The image %1 has changed since the job was saved.</source>
        <translation>The image %1 has changed since the job was saved.</translation>
    </message>
    <message>
        <source>Image changed</source>
        <translation>Image changed</translation>
    </message>
    <message>
        <source>The image %1 has changed since the job was saved (SHA-256 %2..., the job holds %3...).
Save the job with the image as it is now?</source>
        <translation>The image %1 has changed since the job was saved (SHA-256 %2..., the job holds %3...).
Save the job with the image as it is now?</translation>
    </message>
    <message>
        <source>Not saved: the image has changed since the job was saved.</source>
        <translation>Not saved: the image has changed since the job was saved.</translation>
    </message>
    <message>
        <source>The job is not saved: the image changed again while you were asked.</source>
        <translation>The job is not saved: the image changed again while you were asked.</translation>
    </message>
    <message>
        <source>%1: kept as the job gives it</source>
        <translation>%1: kept as the job gives it</translation>
    </message>
    <message>
        <source>The job cannot be opened: %1</source>
        <translation>The job cannot be opened: %1</translation>
    </message>
    <message>
        <source>The boxes do not hold these entries as the job gives them: %1.</source>
        <translation>The boxes do not hold these entries as the job gives them: %1.</translation>
    </message>
    <message>
        <source>Entries not kept</source>
        <translation>Entries not kept</translation>
    </message>
    <message>
        <source>The job as it was opened holds entries the boxes do not hold as it gives them: %1.
Save the job as the boxes show it?</source>
        <translation>The job as it was opened holds entries the boxes do not hold as it gives them: %1.
Save the job as the boxes show it?</translation>
    </message>
    <message>
        <source>Not saved: the job holds entries the boxes do not hold.</source>
        <translation>Not saved: the job holds entries the boxes do not hold.</translation>
    </message>
    <message>
        <source>The job is not saved: its file cannot be written, or is not a job.</source>
        <translation>The job is not saved: its file cannot be written, or is not a job.</translation>
    </message>
</context>
<context>
    <name>TRecordsPage</name>
    <message>
        <source>Records of every job</source>
        <translation>Records of every job</translation>
    </message>
    <message>
        <source>Records of job %1</source>
        <translation>Records of job %1</translation>
    </message>
    <message>
        <source>Today, this station</source>
        <translation>Today, this station</translation>
    </message>
    <message>
        <source>Series:</source>
        <translation>Series:</translation>
    </message>
    <message>
        <source>All</source>
        <translation>All</translation>
    </message>
    <message>
        <source>Unresolved only</source>
        <translation>Unresolved only</translation>
    </message>
    <message>
        <source>Id</source>
        <translation>Id</translation>
    </message>
    <message>
        <source>Started</source>
        <translation>Started</translation>
    </message>
    <message>
        <source>Station</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>Link</source>
        <translation>Link</translation>
    </message>
    <message>
        <source>Series</source>
        <translation>Series</translation>
    </message>
    <message>
        <source>Number</source>
        <translation>Number</translation>
    </message>
    <message>
        <source>Suffix</source>
        <translation>Suffix</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Job</source>
        <translation>Job</translation>
    </message>
    <message>
        <source>Export CSV...</source>
        <translation>Export CSV...</translation>
    </message>
    <message>
        <source>Cannot run %1: %2</source>
        <translation>Cannot run %1: %2</translation>
    </message>
    <message>
        <source>Enter a series name.</source>
        <translation>Enter a series name.</translation>
    </message>
    <message>
        <source>Reading the records...</source>
        <translation>Reading the records...</translation>
    </message>
    <message>
        <source>The records cannot be read: %1</source>
        <translation>The records cannot be read: %1</translation>
    </message>
    <message>
        <source>unresolved</source>
        <translation>unresolved</translation>
    </message>
    <message>
        <source>%1, unresolved</source>
        <translation>%1, unresolved</translation>
    </message>
    <message numerus="yes">
        <source>%n record(s)</source>
        <translation>
            <numerusform>%n record</numerusform>
            <numerusform>%n records</numerusform>
        </translation>
    </message>
    <message>
        <source>Export records</source>
        <translation>Export records</translation>
    </message>
    <message>
        <source>CSV files (*.csv);;All files (*)</source>
        <translation>CSV files (*.csv);;All files (*)</translation>
    </message>
    <message>
        <source>Exporting to %1...</source>
        <translation>Exporting to %1...</translation>
    </message>
    <message>
        <source>%1 ended abnormally</source>
        <translation>%1 ended abnormally</translation>
    </message>
    <message>
        <source>%1 ended with status %2</source>
        <translation>%1 ended with status %2</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>Not exported: %1</source>
        <translation>Not exported: %1</translation>
    </message>
    <message>
        <source>Exported to %1</source>
        <translation>Exported to %1</translation>
    </message>
</context>
<context>
    <name>TSettingsDialog</name>
    <message>
        <source>Station settings</source>
        <translation>Station settings</translation>
    </message>
    <message>
        <source>sqlite:PATH or postgresql://USER@HOST/DBNAME; the password comes from PGPASSWORD or ~/.pgpass</source>
        <translation>sqlite:PATH or postgresql://USER@HOST/DBNAME; the password comes from PGPASSWORD or ~/.pgpass</translation>
    </message>
    <message>
        <source>One link per line: serial PORT [9600|19200|38400] [none|even|odd], or lan HOST:PORT</source>
        <translation>One link per line: serial PORT [9600|19200|38400] [none|even|odd], or lan HOST:PORT</translation>
    </message>
    <message>
        <source>Station name</source>
        <translation>Station name</translation>
    </message>
    <message>
        <source>Store</source>
        <translation>Store</translation>
    </message>
    <message>
        <source>Links (up to 16)</source>
        <translation>Links (up to 16)</translation>
    </message>
    <message>
        <source>%1: the speed is 9600, 19200 or 38400</source>
        <translation>%1: the speed is 9600, 19200 or 38400</translation>
    </message>
    <message>
        <source>%1: the parity is none, even or odd</source>
        <translation>%1: the parity is none, even or odd</translation>
    </message>
    <message>
        <source>%1: not &quot;serial PORT [SPEED] [PARITY]&quot; or &quot;lan HOST:PORT&quot;</source>
        <translation>%1: not &quot;serial PORT [SPEED] [PARITY]&quot; or &quot;lan HOST:PORT&quot;</translation>
    </message>
</context>
<context>
    <name>TShiftChart</name>
    <message>
        <source>passed</source>
        <translation>passed</translation>
    </message>
    <message>
        <source>not passed</source>
        <translation>not passed</translation>
    </message>
    <message>
        <source>yield %</source>
        <translation>yield %</translation>
    </message>
    <message>
        <source>units</source>
        <translation>units</translation>
    </message>
</context>
<context>
    <name>TStationBox</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
</context>
<context>
    <name>TStationRun</name>
    <message>
        <source>Stopped before anything was sent.</source>
        <translation>Stopped before anything was sent.</translation>
    </message>
    <message>
        <source>No fixture is switched on.</source>
        <translation>No fixture is switched on.</translation>
    </message>
    <message>
        <source>Series %1 has %2 numbers left, fewer than the %3 fixtures switched on.</source>
        <translation>Series %1 has %2 numbers left, fewer than the %3 fixtures switched on.</translation>
    </message>
    <message>
        <source>The store has no series %1.</source>
        <translation>The store has no series %1.</translation>
    </message>
    <message>
        <source>The store cannot be used. Nothing was sent.</source>
        <translation>The store cannot be used. Nothing was sent.</translation>
    </message>
    <message>
        <source>The job&apos;s image has changed since the job was saved: the line engineer checks the image and saves the job again.</source>
        <translation>The job&apos;s image has changed since the job was saved: the line engineer checks the image and saves the job again.</translation>
    </message>
    <message>
        <source>The job&apos;s image %1 is missing.</source>
        <translation>The job&apos;s image %1 is missing.</translation>
    </message>
    <message>
        <source>A value of the job does not check: the line engineer corrects the job.</source>
        <translation>A value of the job does not check: the line engineer corrects the job.</translation>
    </message>
    <message>
        <source>The job file has changed since it was opened. Open it again.</source>
        <translation>The job file has changed since it was opened. Open it again.</translation>
    </message>
    <message>
        <source>The production log cannot be written. Nothing was sent.</source>
        <translation>The production log cannot be written. Nothing was sent.</translation>
    </message>
    <message>
        <source>The job file %1 cannot be used: the line engineer checks it.</source>
        <translation>The job file %1 cannot be used: the line engineer checks it.</translation>
    </message>
    <message>
        <source>The job file %1 is not there.</source>
        <translation>The job file %1 is not there.</translation>
    </message>
</context>
<context>
    <name>TStationSettings</name>
    <message>
        <source>%1 cannot be written</source>
        <translation>%1 cannot be written</translation>
    </message>
    <message>
        <source>The station has no name.</source>
        <translation>The station has no name.</translation>
    </message>
    <message>
        <source>The station has no link.</source>
        <translation>The station has no link.</translation>
    </message>
    <message>
        <source>A station has at most %1 links.</source>
        <translation>A station has at most %1 links.</translation>
    </message>
    <message>
        <source>The store&apos;s password belongs in PGPASSWORD or ~/.pgpass, not in the URL.</source>
        <translation>The store&apos;s password belongs in PGPASSWORD or ~/.pgpass, not in the URL.</translation>
    </message>
    <message>
        <source>A link is empty.</source>
        <translation>A link is empty.</translation>
    </message>
    <message>
        <source>links</source>
        <translation>links</translation>
    </message>
    <message>
        <source>Link %1 (%2): the kind is serial or lan, not %3.</source>
        <translation>Link %1 (%2): the kind is serial or lan, not %3.</translation>
    </message>
    <message>
        <source>Link %1 (%2): the speed is 9600, 19200 or 38400, not %3.</source>
        <translation>Link %1 (%2): the speed is 9600, 19200 or 38400, not %3.</translation>
    </message>
    <message>
        <source>Link %1 (%2): the parity is none, even or odd, not %3.</source>
        <translation>Link %1 (%2): the parity is none, even or odd, not %3.</translation>
    </message>
    <message>
        <source>The store is not sqlite:PATH or postgresql://USER@HOST/DBNAME as it should be.</source>
        <translation>The store is not sqlite:PATH or postgresql://USER@HOST/DBNAME as it should be.</translation>
    </message>
    <message>
        <source>Two links name the same port or address.</source>
        <translation>Two links name the same port or address.</translation>
    </message>
    <message>
        <source>Link %1 (%2): not HOST:PORT with a port from 1 to 65535.</source>
        <translation>Link %1 (%2): not HOST:PORT with a port from 1 to 65535.</translation>
    </message>
    <message>
        <source>Link %1 (%2): not a COM number from 1 to 255 or a device path.</source>
        <translation>Link %1 (%2): not a COM number from 1 to 255 or a device path.</translation>
    </message>
    <message>
        <source>Link %1 (%2): one port or address, without a comma.</source>
        <translation>Link %1 (%2): one port or address, without a comma.</translation>
    </message>
</context>
<context>
    <name>TStationTile</name>
    <message>
        <source>image</source>
        <translation>image</translation>
    </message>
    <message>
        <source>board suffix</source>
        <translation>board suffix</translation>
    </message>
    <message>
        <source>hour meters</source>
        <translation>hour meters</translation>
    </message>
    <message>
        <source>serial number</source>
        <translation>serial number</translation>
    </message>
    <message>
        <source>link</source>
        <translation>link</translation>
    </message>
    <message>
        <source>store</source>
        <translation>store</translation>
    </message>
    <message>
        <source>start</source>
        <translation>start</translation>
    </message>
    <message>
        <source>In use</source>
        <translation>In use</translation>
    </message>
    <message>
        <source>OFF</source>
        <translation>OFF</translation>
    </message>
    <message>
        <source>empty fixture</source>
        <translation>empty fixture</translation>
    </message>
    <message>
        <source>READY</source>
        <translation>READY</translation>
    </message>
    <message>
        <source>RUNNING</source>
        <translation>RUNNING</translation>
    </message>
    <message>
        <source>starting</source>
        <translation>starting</translation>
    </message>
    <message>
        <source>image: reading back %1/%2</source>
        <translation>image: reading back %1/%2</translation>
    </message>
    <message>
        <source>image: writing %1/%2</source>
        <translation>image: writing %1/%2</translation>
    </message>
    <message>
        <source>PASS</source>
        <translation>PASS</translation>
    </message>
    <message>
        <source>no serial number</source>
        <translation>no serial number</translation>
    </message>
    <message>
        <source>STOPPED</source>
        <translation>STOPPED</translation>
    </message>
    <message>
        <source>UNRESOLVED</source>
        <translation>UNRESOLVED</translation>
    </message>
    <message>
        <source>Set this controller aside: it may hold serial number %1. Check it before it is run again.</source>
        <translation>Set this controller aside: it may hold serial number %1. Check it before it is run again.</translation>
    </message>
    <message>
        <source>FAIL</source>
        <translation>FAIL</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>the unit&apos;s run gave no complete result</source>
        <translation>the unit&apos;s run gave no complete result</translation>
    </message>
    <message>
        <source>refused before anything was sent</source>
        <translation>refused before anything was sent</translation>
    </message>
    <message>
        <source>the link could not be opened; nothing was sent</source>
        <translation>the link could not be opened; nothing was sent</translation>
    </message>
    <message>
        <source>no answer from the controller</source>
        <translation>no answer from the controller</translation>
    </message>
    <message>
        <source>the controller refused the request</source>
        <translation>the controller refused the request</translation>
    </message>
    <message>
        <source>the controller&apos;s memory differs from the image</source>
        <translation>the controller&apos;s memory differs from the image</translation>
    </message>
    <message>
        <source>a file of this computer could not be written</source>
        <translation>a file of this computer could not be written</translation>
    </message>
    <message>
        <source>the store cannot be used or the series has no number left; nothing was sent for this step</source>
        <translation>the store cannot be used or the series has no number left; nothing was sent for this step</translation>
    </message>
    <message>
        <source>the unit&apos;s run ended unexpectedly (status %1)</source>
        <translation>the unit&apos;s run ended unexpectedly (status %1)</translation>
    </message>
    <message>
        <source>stopped during %1</source>
        <translation>stopped during %1</translation>
    </message>
    <message>
        <source>Set this controller aside: its record could not be completed. Check it before it is run again.</source>
        <translation>Set this controller aside: its record could not be completed. Check it before it is run again.</translation>
    </message>
    <message>
        <source>the station&apos;s quorrin-cli could not be started; nothing was sent</source>
        <translation>the station&apos;s quorrin-cli could not be started; nothing was sent</translation>
    </message>
</context>
<context>
    <name>TStationWindow</name>
    <message>
        <source>Quorrin production station</source>
        <translation>Quorrin production station</translation>
    </message>
    <message>
        <source>START</source>
        <translation>START</translation>
    </message>
    <message>
        <source>STOP</source>
        <translation>STOP</translation>
    </message>
    <message>
        <source>&amp;Station</source>
        <translation>&amp;Station</translation>
    </message>
    <message>
        <source>&amp;Open job...</source>
        <translation>&amp;Open job...</translation>
    </message>
    <message>
        <source>Open job</source>
        <translation>Open job</translation>
    </message>
    <message>
        <source>Jobs (*.quorrin-job);;All files (*)</source>
        <translation>Jobs (*.quorrin-job);;All files (*)</translation>
    </message>
    <message>
        <source>&amp;Records...</source>
        <translation>&amp;Records...</translation>
    </message>
    <message>
        <source>Station &amp;settings...</source>
        <translation>Station &amp;settings...</translation>
    </message>
    <message>
        <source>&amp;Edit jobs...</source>
        <translation>&amp;Edit jobs...</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Quit</translation>
    </message>
    <message>
        <source>Job: %1</source>
        <translation>Job: %1</translation>
    </message>
    <message>
        <source>No job open</source>
        <translation>No job open</translation>
    </message>
    <message>
        <source>No image</source>
        <translation>No image</translation>
    </message>
    <message>
        <source>Image: %1 (%2)</source>
        <translation>Image: %1 (%2)</translation>
    </message>
    <message>
        <source>No serial number</source>
        <translation>No serial number</translation>
    </message>
    <message>
        <source>Series %1</source>
        <translation>Series %1</translation>
    </message>
    <message>
        <source>Series %1: %2 numbers left</source>
        <translation>Series %1: %2 numbers left</translation>
    </message>
    <message>
        <source>Station: %1</source>
        <translation>Station: %1</translation>
    </message>
    <message>
        <source>Store: %1</source>
        <translation>Store: %1</translation>
    </message>
    <message>
        <source>Today
Passed: %1
Failed: %2
Unresolved: %3
First-pass yield: %4 %
Units per hour: %5</source>
        <translation>Today
Passed: %1
Failed: %2
Unresolved: %3
First-pass yield: %4 %
Units per hour: %5</translation>
    </message>
    <message>
        <source>Open a job first.</source>
        <translation>Open a job first.</translation>
    </message>
    <message>
        <source>A run is on. Stop every fixture after its current step and close?</source>
        <translation>A run is on. Stop every fixture after its current step and close?</translation>
    </message>
    <message>
        <source>Store: %1 cannot be read</source>
        <translation>Store: %1 cannot be read</translation>
    </message>
    <message>
        <source>Series %1 is not in the store</source>
        <translation>Series %1 is not in the store</translation>
    </message>
    <message>
        <source>A fixture&apos;s run was refused before anything was sent.</source>
        <translation>A fixture&apos;s run was refused before anything was sent.</translation>
    </message>
</context>
</TS>
