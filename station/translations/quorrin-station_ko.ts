<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR">
<context>
    <name>TJobEditor</name>
    <message>
        <source>Job editor</source>
        <translation>작업 편집기</translation>
    </message>
    <message>
        <source>New</source>
        <translation>새로 만들기</translation>
    </message>
    <message>
        <source>Open...</source>
        <translation>열기...</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>저장</translation>
    </message>
    <message>
        <source>Save as...</source>
        <translation>다른 이름으로 저장...</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>이름</translation>
    </message>
    <message>
        <source>Slave ID</source>
        <translation>슬레이브 ID</translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation>찾아보기...</translation>
    </message>
    <message>
        <source>Image file</source>
        <translation>이미지 파일</translation>
    </message>
    <message>
        <source>Memory model</source>
        <translation>메모리 모델</translation>
    </message>
    <message>
        <source>no serial number</source>
        <translation>시리얼 번호 없음</translation>
    </message>
    <message>
        <source>Series</source>
        <translation>시리즈</translation>
    </message>
    <message>
        <source>Board suffix</source>
        <translation>보드 접미사</translation>
    </message>
    <message>
        <source>empty: sent as FF</source>
        <translation>비우면 FF로 전송</translation>
    </message>
    <message>
        <source>Year</source>
        <translation>연도</translation>
    </message>
    <message>
        <source>Month</source>
        <translation>월</translation>
    </message>
    <message>
        <source>Number</source>
        <translation>번호</translation>
    </message>
    <message>
        <source>Hour meters</source>
        <translation>운전 시간계</translation>
    </message>
    <message>
        <source>No hour step</source>
        <translation>운전 시간 단계 없음</translation>
    </message>
    <message>
        <source>Model</source>
        <translation>모델</translation>
    </message>
    <message>
        <source>Total hours</source>
        <translation>총 시간</translation>
    </message>
    <message>
        <source>Total minutes</source>
        <translation>총 분</translation>
    </message>
    <message>
        <source>Load hours</source>
        <translation>부하 시간</translation>
    </message>
    <message>
        <source>Load minutes</source>
        <translation>부하 분</translation>
    </message>
    <message>
        <source>kWh</source>
        <translation>kWh</translation>
    </message>
    <message>
        <source>kWh fraction</source>
        <translation>kWh 소수부</translation>
    </message>
    <message>
        <source>Open job</source>
        <translation>작업 열기</translation>
    </message>
    <message>
        <source>Jobs (*.quorrin-job);;All files (*)</source>
        <translation>작업 (*.quorrin-job);;모든 파일 (*)</translation>
    </message>
    <message>
        <source>Job not opened</source>
        <translation>작업을 열지 못함</translation>
    </message>
    <message>
        <source>A station would refuse this job as it is: %1</source>
        <translation>스테이션이 이 작업을 지금 상태로는 거부합니다: %1</translation>
    </message>
    <message>
        <source>Not saved: %1</source>
        <translation>저장하지 않음: %1</translation>
    </message>
    <message>
        <source>Job not saved</source>
        <translation>작업을 저장하지 않음</translation>
    </message>
    <message>
        <source>Saved %1</source>
        <translation>%1 저장됨</translation>
    </message>
    <message>
        <source>Save job</source>
        <translation>작업 저장</translation>
    </message>
    <message>
        <source>Choose the image</source>
        <translation>이미지 선택</translation>
    </message>
    <message>
        <source>Memory files (*.txt *.hex);;All files (*)</source>
        <translation>메모리 파일 (*.txt *.hex);;모든 파일 (*)</translation>
    </message>
    <message>
        <source>New job, not saved yet</source>
        <translation>새 작업, 아직 저장하지 않음</translation>
    </message>
    <message>
        <source>Job file: %1</source>
        <translation>작업 파일: %1</translation>
    </message>
    <message>
        <source>The job cannot be opened.</source>
        <translation>작업을 열 수 없습니다.</translation>
    </message>
    <message>
        <source>%1 holds %2, which no row of its box shows: it is kept as the job gives it until you pick a row.</source>
        <translation>%1의 값 %2은(는) 목록의 어느 항목에도 없습니다. 항목을 고를 때까지 작업에 적힌 값 그대로 유지합니다.</translation>
    </message>
    <message>
        <source>The job is not saved: a value does not check.</source>
        <translation>작업을 저장하지 않았습니다: 확인을 통과하지 못한 값이 있습니다.</translation>
    </message>
    <message>
        <source>The image %1 has changed since the job was saved.</source>
        <translation>작업을 저장한 뒤에 이미지 %1이(가) 바뀌었습니다.</translation>
    </message>
    <message>
        <source>Image changed</source>
        <translation>이미지가 바뀜</translation>
    </message>
    <message>
        <source>The image %1 has changed since the job was saved (SHA-256 %2..., the job holds %3...).
Save the job with the image as it is now?</source>
        <translation>작업을 저장한 뒤에 이미지 %1이(가) 바뀌었습니다 (SHA-256 %2..., 작업에 기록된 값 %3...).
지금의 이미지로 작업을 저장하시겠습니까?</translation>
    </message>
    <message>
        <source>Not saved: the image has changed since the job was saved.</source>
        <translation>저장하지 않음: 작업을 저장한 뒤에 이미지가 바뀌었습니다.</translation>
    </message>
    <message>
        <source>The job is not saved: the image changed again while you were asked.</source>
        <translation>작업을 저장하지 않았습니다: 묻는 동안 이미지가 다시 바뀌었습니다.</translation>
    </message>
    <message>
        <source>%1: kept as the job gives it</source>
        <translation>%1: 작업에 적힌 값 그대로</translation>
    </message>
    <message>
        <source>The job cannot be opened: %1</source>
        <translation>작업을 열 수 없습니다: %1</translation>
    </message>
    <message>
        <source>The boxes do not hold these entries as the job gives them: %1.</source>
        <translation>다음 항목은 작업에 적힌 그대로 입력란에 담기지 않습니다: %1.</translation>
    </message>
    <message>
        <source>Entries not kept</source>
        <translation>유지되지 않는 항목</translation>
    </message>
    <message>
        <source>The job as it was opened holds entries the boxes do not hold as it gives them: %1.
Save the job as the boxes show it?</source>
        <translation>연 작업에 입력란이 적힌 그대로 담지 못하는 항목이 있습니다: %1.
입력란에 보이는 대로 작업을 저장할까요?</translation>
    </message>
    <message>
        <source>Not saved: the job holds entries the boxes do not hold.</source>
        <translation>저장하지 않음: 작업에 입력란이 담지 못하는 항목이 있습니다.</translation>
    </message>
    <message>
        <source>The job is not saved: its file cannot be written, or is not a job.</source>
        <translation>작업을 저장하지 않았습니다: 파일에 쓸 수 없거나 작업 파일이 아닙니다.</translation>
    </message>
</context>
<context>
    <name>TRecordsPage</name>
    <message>
        <source>Records of every job</source>
        <translation>모든 작업의 기록</translation>
    </message>
    <message>
        <source>Records of job %1</source>
        <translation>작업 %1의 기록</translation>
    </message>
    <message>
        <source>Today, this station</source>
        <translation>오늘, 이 스테이션</translation>
    </message>
    <message>
        <source>Series:</source>
        <translation>시리즈:</translation>
    </message>
    <message>
        <source>All</source>
        <translation>전체</translation>
    </message>
    <message>
        <source>Unresolved only</source>
        <translation>미해결만</translation>
    </message>
    <message>
        <source>Id</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>Started</source>
        <translation>시작</translation>
    </message>
    <message>
        <source>Station</source>
        <translation>스테이션</translation>
    </message>
    <message>
        <source>Link</source>
        <translation>링크</translation>
    </message>
    <message>
        <source>Series</source>
        <translation>시리즈</translation>
    </message>
    <message>
        <source>Number</source>
        <translation>번호</translation>
    </message>
    <message>
        <source>Suffix</source>
        <translation>접미사</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>상태</translation>
    </message>
    <message>
        <source>Job</source>
        <translation>작업</translation>
    </message>
    <message>
        <source>Export CSV...</source>
        <translation>CSV 내보내기...</translation>
    </message>
    <message>
        <source>Cannot run %1: %2</source>
        <translation>%1을(를) 실행할 수 없음: %2</translation>
    </message>
    <message>
        <source>Enter a series name.</source>
        <translation>시리즈 이름을 입력하십시오.</translation>
    </message>
    <message>
        <source>Reading the records...</source>
        <translation>기록을 읽는 중...</translation>
    </message>
    <message>
        <source>The records cannot be read: %1</source>
        <translation>기록을 읽을 수 없음: %1</translation>
    </message>
    <message>
        <source>unresolved</source>
        <translation>미해결</translation>
    </message>
    <message>
        <source>%1, unresolved</source>
        <translation>%1, 미해결</translation>
    </message>
    <message numerus="yes">
        <source>%n record(s)</source>
        <translation>
            <numerusform>기록 %n개</numerusform>
        </translation>
    </message>
    <message>
        <source>Export records</source>
        <translation>기록 내보내기</translation>
    </message>
    <message>
        <source>CSV files (*.csv);;All files (*)</source>
        <translation>CSV 파일 (*.csv);;모든 파일 (*)</translation>
    </message>
    <message>
        <source>Exporting to %1...</source>
        <translation>%1(으)로 내보내는 중...</translation>
    </message>
    <message>
        <source>%1 ended abnormally</source>
        <translation>%1이(가) 비정상 종료됨</translation>
    </message>
    <message>
        <source>%1 ended with status %2</source>
        <translation>%1이(가) 상태 %2(으)로 끝남</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>Not exported: %1</source>
        <translation>내보내지 않음: %1</translation>
    </message>
    <message>
        <source>Exported to %1</source>
        <translation>%1(으)로 내보냄</translation>
    </message>
</context>
<context>
    <name>TSettingsDialog</name>
    <message>
        <source>Station settings</source>
        <translation>스테이션 설정</translation>
    </message>
    <message>
        <source>sqlite:PATH or postgresql://USER@HOST/DBNAME; the password comes from PGPASSWORD or ~/.pgpass</source>
        <translation>sqlite:경로 또는 postgresql://사용자@호스트/DB이름; 비밀번호는 PGPASSWORD 또는 ~/.pgpass에서 가져옵니다</translation>
    </message>
    <message>
        <source>One link per line: serial PORT [9600|19200|38400] [none|even|odd], or lan HOST:PORT</source>
        <translation>한 줄에 링크 하나: serial 포트 [9600|19200|38400] [none|even|odd] 또는 lan 호스트:포트</translation>
    </message>
    <message>
        <source>Station name</source>
        <translation>스테이션 이름</translation>
    </message>
    <message>
        <source>Store</source>
        <translation>저장소</translation>
    </message>
    <message>
        <source>Links (up to 16)</source>
        <translation>링크 (최대 16개)</translation>
    </message>
    <message>
        <source>%1: the speed is 9600, 19200 or 38400</source>
        <translation>%1: 속도는 9600, 19200 또는 38400입니다</translation>
    </message>
    <message>
        <source>%1: the parity is none, even or odd</source>
        <translation>%1: 패리티는 none, even 또는 odd입니다</translation>
    </message>
    <message>
        <source>%1: not &quot;serial PORT [SPEED] [PARITY]&quot; or &quot;lan HOST:PORT&quot;</source>
        <translation>%1: &quot;serial 포트 [속도] [패리티]&quot; 또는 &quot;lan 호스트:포트&quot; 형식이 아닙니다</translation>
    </message>
</context>
<context>
    <name>TShiftChart</name>
    <message>
        <source>passed</source>
        <translation>합격</translation>
    </message>
    <message>
        <source>not passed</source>
        <translation>불합격</translation>
    </message>
    <message>
        <source>yield %</source>
        <translation>수율 %</translation>
    </message>
    <message>
        <source>units</source>
        <translation>대수</translation>
    </message>
</context>
<context>
    <name>TStationBox</name>
    <message>
        <source>OK</source>
        <translation>확인</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>예</translation>
    </message>
    <message>
        <source>No</source>
        <translation>아니오</translation>
    </message>
</context>
<context>
    <name>TStationRun</name>
    <message>
        <source>Stopped before anything was sent.</source>
        <translation>아무것도 보내기 전에 중지되었습니다.</translation>
    </message>
    <message>
        <source>No fixture is switched on.</source>
        <translation>켜진 지그가 없습니다.</translation>
    </message>
    <message>
        <source>Series %1 has %2 numbers left, fewer than the %3 fixtures switched on.</source>
        <translation>시리즈 %1에 남은 번호가 %2개로, 켜 둔 지그 %3개보다 적습니다.</translation>
    </message>
    <message>
        <source>The store has no series %1.</source>
        <translation>저장소에 시리즈 %1이(가) 없습니다.</translation>
    </message>
    <message>
        <source>The store cannot be used. Nothing was sent.</source>
        <translation>저장소를 사용할 수 없습니다. 아무것도 보내지 않았습니다.</translation>
    </message>
    <message>
        <source>The job&apos;s image has changed since the job was saved: the line engineer checks the image and saves the job again.</source>
        <translation>작업을 저장한 뒤 작업의 이미지가 바뀌었습니다: 라인 엔지니어가 이미지를 확인하고 작업을 다시 저장해야 합니다.</translation>
    </message>
    <message>
        <source>The job&apos;s image %1 is missing.</source>
        <translation>작업의 이미지 %1이(가) 없습니다.</translation>
    </message>
    <message>
        <source>A value of the job does not check: the line engineer corrects the job.</source>
        <translation>작업의 값 중 맞지 않는 것이 있습니다: 라인 엔지니어가 작업을 고쳐야 합니다.</translation>
    </message>
    <message>
        <source>The job file has changed since it was opened. Open it again.</source>
        <translation>작업 파일을 연 뒤에 파일이 바뀌었습니다. 다시 여십시오.</translation>
    </message>
    <message>
        <source>The production log cannot be written. Nothing was sent.</source>
        <translation>생산 로그를 쓸 수 없습니다. 아무것도 보내지 않았습니다.</translation>
    </message>
    <message>
        <source>The job file %1 cannot be used: the line engineer checks it.</source>
        <translation>작업 파일 %1을(를) 사용할 수 없습니다: 라인 엔지니어가 확인해야 합니다.</translation>
    </message>
    <message>
        <source>The job file %1 is not there.</source>
        <translation>작업 파일 %1이(가) 없습니다.</translation>
    </message>
</context>
<context>
    <name>TStationSettings</name>
    <message>
        <source>%1 cannot be written</source>
        <translation>%1에 쓸 수 없습니다</translation>
    </message>
    <message>
        <source>The station has no name.</source>
        <translation>스테이션 이름이 없습니다.</translation>
    </message>
    <message>
        <source>The station has no link.</source>
        <translation>스테이션에 링크가 없습니다.</translation>
    </message>
    <message>
        <source>A station has at most %1 links.</source>
        <translation>스테이션의 링크는 최대 %1개입니다.</translation>
    </message>
    <message>
        <source>The store&apos;s password belongs in PGPASSWORD or ~/.pgpass, not in the URL.</source>
        <translation>저장소 비밀번호는 URL이 아니라 PGPASSWORD 또는 ~/.pgpass에 두십시오.</translation>
    </message>
    <message>
        <source>A link is empty.</source>
        <translation>빈 링크가 있습니다.</translation>
    </message>
    <message>
        <source>links</source>
        <translation>링크</translation>
    </message>
    <message>
        <source>Link %1 (%2): the kind is serial or lan, not %3.</source>
        <translation>링크 %1 (%2): 종류는 serial 또는 lan이어야 하며 %3은(는) 사용할 수 없습니다.</translation>
    </message>
    <message>
        <source>Link %1 (%2): the speed is 9600, 19200 or 38400, not %3.</source>
        <translation>링크 %1 (%2): 속도는 9600, 19200 또는 38400이어야 하며 %3은(는) 사용할 수 없습니다.</translation>
    </message>
    <message>
        <source>Link %1 (%2): the parity is none, even or odd, not %3.</source>
        <translation>링크 %1 (%2): 패리티는 none, even 또는 odd여야 하며 %3은(는) 사용할 수 없습니다.</translation>
    </message>
    <message>
        <source>The store is not sqlite:PATH or postgresql://USER@HOST/DBNAME as it should be.</source>
        <translation>저장소가 sqlite:경로 또는 postgresql://사용자@호스트/DB이름 형식이 아닙니다.</translation>
    </message>
    <message>
        <source>Two links name the same port or address.</source>
        <translation>두 링크가 같은 포트나 주소를 가리킵니다.</translation>
    </message>
    <message>
        <source>Link %1 (%2): not HOST:PORT with a port from 1 to 65535.</source>
        <translation>링크 %1 (%2): 포트가 1에서 65535 사이인 호스트:포트 형식이 아닙니다.</translation>
    </message>
    <message>
        <source>Link %1 (%2): not a COM number from 1 to 255 or a device path.</source>
        <translation>링크 %1 (%2): 1에서 255 사이의 COM 번호나 장치 경로가 아닙니다.</translation>
    </message>
    <message>
        <source>Link %1 (%2): one port or address, without a comma.</source>
        <translation>링크 %1 (%2): 쉼표 없이 포트나 주소 하나만 적어야 합니다.</translation>
    </message>
</context>
<context>
    <name>TStationTile</name>
    <message>
        <source>image</source>
        <translation>이미지</translation>
    </message>
    <message>
        <source>board suffix</source>
        <translation>보드 접미사</translation>
    </message>
    <message>
        <source>hour meters</source>
        <translation>운전 시간계</translation>
    </message>
    <message>
        <source>serial number</source>
        <translation>시리얼 번호</translation>
    </message>
    <message>
        <source>link</source>
        <translation>링크</translation>
    </message>
    <message>
        <source>store</source>
        <translation>저장소</translation>
    </message>
    <message>
        <source>start</source>
        <translation>시작</translation>
    </message>
    <message>
        <source>In use</source>
        <translation>사용</translation>
    </message>
    <message>
        <source>OFF</source>
        <translation>꺼짐</translation>
    </message>
    <message>
        <source>empty fixture</source>
        <translation>빈 지그</translation>
    </message>
    <message>
        <source>READY</source>
        <translation>준비</translation>
    </message>
    <message>
        <source>RUNNING</source>
        <translation>진행 중</translation>
    </message>
    <message>
        <source>starting</source>
        <translation>시작하는 중</translation>
    </message>
    <message>
        <source>image: reading back %1/%2</source>
        <translation>이미지: 다시 읽는 중 %1/%2</translation>
    </message>
    <message>
        <source>image: writing %1/%2</source>
        <translation>이미지: 쓰는 중 %1/%2</translation>
    </message>
    <message>
        <source>PASS</source>
        <translation>합격</translation>
    </message>
    <message>
        <source>no serial number</source>
        <translation>시리얼 번호 없음</translation>
    </message>
    <message>
        <source>STOPPED</source>
        <translation>중지됨</translation>
    </message>
    <message>
        <source>UNRESOLVED</source>
        <translation>미해결</translation>
    </message>
    <message>
        <source>Set this controller aside: it may hold serial number %1. Check it before it is run again.</source>
        <translation>이 컨트롤러를 따로 두십시오: 시리얼 번호 %1이(가) 들어 있을 수 있습니다. 다시 돌리기 전에 확인하십시오.</translation>
    </message>
    <message>
        <source>FAIL</source>
        <translation>불합격</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>the unit&apos;s run gave no complete result</source>
        <translation>이 장치의 실행이 완전한 결과를 주지 않았습니다</translation>
    </message>
    <message>
        <source>refused before anything was sent</source>
        <translation>아무것도 보내기 전에 거부되었습니다</translation>
    </message>
    <message>
        <source>the link could not be opened; nothing was sent</source>
        <translation>연결을 열 수 없습니다. 아무것도 보내지 않았습니다</translation>
    </message>
    <message>
        <source>no answer from the controller</source>
        <translation>컨트롤러가 응답하지 않습니다</translation>
    </message>
    <message>
        <source>the controller refused the request</source>
        <translation>컨트롤러가 요청을 거부했습니다</translation>
    </message>
    <message>
        <source>the controller&apos;s memory differs from the image</source>
        <translation>컨트롤러의 메모리가 이미지와 다릅니다</translation>
    </message>
    <message>
        <source>a file of this computer could not be written</source>
        <translation>이 컴퓨터의 파일을 쓸 수 없습니다</translation>
    </message>
    <message>
        <source>the store cannot be used or the series has no number left; nothing was sent for this step</source>
        <translation>저장소를 사용할 수 없거나 시리즈에 남은 번호가 없습니다. 이 단계에서는 아무것도 보내지 않았습니다</translation>
    </message>
    <message>
        <source>the unit&apos;s run ended unexpectedly (status %1)</source>
        <translation>이 장치의 실행이 예기치 않게 끝났습니다 (상태 %1)</translation>
    </message>
    <message>
        <source>stopped during %1</source>
        <translation>%1 중에 중지됨</translation>
    </message>
    <message>
        <source>Set this controller aside: its record could not be completed. Check it before it is run again.</source>
        <translation>이 컨트롤러를 따로 두십시오: 기록을 완료할 수 없었습니다. 다시 실행하기 전에 확인하십시오.</translation>
    </message>
    <message>
        <source>the station&apos;s quorrin-cli could not be started; nothing was sent</source>
        <translation>스테이션의 quorrin-cli를 시작할 수 없습니다. 아무것도 보내지 않았습니다</translation>
    </message>
</context>
<context>
    <name>TStationWindow</name>
    <message>
        <source>Quorrin production station</source>
        <translation>쿼린 생산 스테이션</translation>
    </message>
    <message>
        <source>START</source>
        <translation>시작</translation>
    </message>
    <message>
        <source>STOP</source>
        <translation>정지</translation>
    </message>
    <message>
        <source>&amp;Station</source>
        <translation>스테이션(&amp;S)</translation>
    </message>
    <message>
        <source>&amp;Open job...</source>
        <translation>작업 열기(&amp;O)...</translation>
    </message>
    <message>
        <source>Open job</source>
        <translation>작업 열기</translation>
    </message>
    <message>
        <source>Jobs (*.quorrin-job);;All files (*)</source>
        <translation>작업 (*.quorrin-job);;모든 파일 (*)</translation>
    </message>
    <message>
        <source>&amp;Records...</source>
        <translation>기록(&amp;R)...</translation>
    </message>
    <message>
        <source>Station &amp;settings...</source>
        <translation>스테이션 설정(&amp;S)...</translation>
    </message>
    <message>
        <source>&amp;Edit jobs...</source>
        <translation>작업 편집(&amp;E)...</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>끝내기(&amp;Q)</translation>
    </message>
    <message>
        <source>Job: %1</source>
        <translation>작업: %1</translation>
    </message>
    <message>
        <source>No job open</source>
        <translation>열린 작업 없음</translation>
    </message>
    <message>
        <source>No image</source>
        <translation>이미지 없음</translation>
    </message>
    <message>
        <source>Image: %1 (%2)</source>
        <translation>이미지: %1 (%2)</translation>
    </message>
    <message>
        <source>No serial number</source>
        <translation>시리얼 번호 없음</translation>
    </message>
    <message>
        <source>Series %1</source>
        <translation>시리즈 %1</translation>
    </message>
    <message>
        <source>Series %1: %2 numbers left</source>
        <translation>시리즈 %1: 남은 번호 %2개</translation>
    </message>
    <message>
        <source>Station: %1</source>
        <translation>스테이션: %1</translation>
    </message>
    <message>
        <source>Store: %1</source>
        <translation>저장소: %1</translation>
    </message>
    <message>
        <source>Today
Passed: %1
Failed: %2
Unresolved: %3
First-pass yield: %4 %
Units per hour: %5</source>
        <translation>오늘
합격: %1
불합격: %2
미해결: %3
직행률: %4 %
시간당 대수: %5</translation>
    </message>
    <message>
        <source>Open a job first.</source>
        <translation>먼저 작업을 여십시오.</translation>
    </message>
    <message>
        <source>A run is on. Stop every fixture after its current step and close?</source>
        <translation>작업이 진행 중입니다. 모든 지그를 현재 단계 뒤에 멈추고 닫을까요?</translation>
    </message>
    <message>
        <source>Store: %1 cannot be read</source>
        <translation>저장소: %1을(를) 읽을 수 없습니다</translation>
    </message>
    <message>
        <source>Series %1 is not in the store</source>
        <translation>시리즈 %1이(가) 저장소에 없습니다</translation>
    </message>
    <message>
        <source>A fixture&apos;s run was refused before anything was sent.</source>
        <translation>지그의 실행이 아무것도 보내기 전에 거부되었습니다.</translation>
    </message>
</context>
</TS>
