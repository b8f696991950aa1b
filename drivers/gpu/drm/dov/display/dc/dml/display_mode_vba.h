// The mode library's calculation record and the layer every generation
// shares around its calculations: the cached inputs and the change test,
// the entry that runs mode support, the entry through which the getters
// bring results up to date, the fetch of IP, bounding-box and pipe inputs,
// the result getters and three small shared calculations.  Floating-point
// code: callers hold a dc_fpu_begin/dc_fpu_end section.
#pragma once

#include <stdint.h>

#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_structs.h"

namespace orv {

struct display_mode_lib;

struct dml_vba_vars {
  // The inputs as last calculated with.
  dml_ip_params ip;
  dml_soc_bounding_box soc;
  dml_pipe_params cache_pipes[DML_MAX_PIPES];
  uint32_t cache_num_pipes;
  uint32_t pipe_plane[DML_MAX_PIPES];

  uint32_t NumberOfActivePlanes;
  uint32_t VoltageLevel;

  // Scalar inputs from the bounding box.
  double ReturnBusWidth;
  double NumberOfChannels;
  double PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyPixelDataOnly;
  double PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyPixelMixedWithVMData;
  double PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyVMDataOnly;
  double MaxAveragePercentOfIdealSDPPortBWDisplayCanUseInNormalSystemOperation;
  double MaxAveragePercentOfIdealDRAMBWDisplayCanUseInNormalSystemOperation;
  double UrgentLatencyPixelDataOnly;
  double UrgentLatencyPixelMixedWithVMData;
  double UrgentLatencyVMDataOnly;
  double RoundTripPingLatencyCycles;
  double UrgentOutOfOrderReturnPerChannelPixelDataOnly;
  double UrgentOutOfOrderReturnPerChannelPixelMixedWithVMData;
  double UrgentOutOfOrderReturnPerChannelVMDataOnly;
  double SRExitTime;
  double SREnterPlusExitTime;
  double WritebackLatency;
  double DRAMClockChangeLatency;
  bool DummyPStateCheck;
  bool DRAMClockChangeSupportsVActive;
  double Downspreading;
  double DRAMChannelWidth;
  double FabricDatapathToDCNDataReturn;
  double DISPCLKDPPCLKDSCCLKDownSpreading;
  double DISPCLKDPPCLKVCOSpeed;
  uint32_t VMMPageSize;
  double GPUVMMinPageSize;
  double HostVMMinPageSize;
  double DCFCLK;
  double SOCCLK;
  double DRAMSpeed;
  double FabricClock;
  double XFCBusTransportTime;
  double XFCXBUFLatencyTolerance;
  bool UseUrgentBurstBandwidth;
  bool SupportGFX7CompatibleTilingIn32bppAnd64bpp;
  double MaxHSCLRatio;
  double MaxVSCLRatio;
  bool WritebackLumaAndChromaScalingSupported;
  bool Cursor64BppSupport;
  // Later-generation bounding-box values; DCN 2.0 never reads them.
  double SRExitZ8Time;
  double SREnterPlusExitZ8Time;
  double MaxAveragePercentOfIdealFabricBWDisplayCanUseInNormalSystemOperation;
  double PercentOfIdealDRAMBWReceivedAfterUrgLatency;
  double MaxRequestSize;
  bool LaterGenSocFlag;
  double LaterGenSocValues[2];
  bool AllowDRAMClockChangeOneDisplayVactive;

  // Per-state inputs, states 0 to num_states.
  double DCFCLKPerState[DML_MAX_STATES];
  double FabricClockPerState[DML_MAX_STATES];
  double SOCCLKPerState[DML_MAX_STATES];
  double PHYCLKPerState[DML_MAX_STATES];
  double PHYCLKD18PerState[DML_MAX_STATES];
  double MaxDppclk[DML_MAX_STATES];
  double MaxDSCCLK[DML_MAX_STATES];
  double DRAMSpeedPerState[DML_MAX_STATES];
  double MaxDispclk[DML_MAX_STATES];
  double DTBCLKPerState[DML_MAX_STATES];

  // Scalar inputs from the IP record.
  bool UseMinimumRequiredDCFCLK;
  bool ClampMinDCFCLK;
  bool DSC422NativeSupport;
  uint32_t GPUVMMaxPageTableLevels;
  uint32_t HostVMMaxNonCachedPageTableLevels;
  uint32_t HostVMMaxPageTableLevels;
  uint32_t HostVMCachedPageTableLevels;
  double PTEGroupSize;
  uint32_t MaxInterDCNTileRepeaters;
  uint32_t NumberOfDSC;
  bool ODMCapability;
  uint32_t ROBBufferSizeInKByte;
  uint32_t DETBufferSizeInKByte;
  uint32_t PTEBufferSizeInRequestsLuma;
  uint32_t PTEBufferSizeInRequestsChroma;
  uint32_t PDEProcessingBufIn64KBReqs;
  uint32_t DPPOutputBufferPixels;
  uint32_t OPPOutputBufferLines;
  uint32_t PixelChunkSizeInKByte;
  uint32_t MetaChunkSize;
  uint32_t MinMetaChunkSizeBytes;
  uint32_t WritebackChunkSize;
  uint32_t LineBufferSize;
  uint32_t MaxLineBufferLines;
  uint32_t WritebackInterfaceLumaBufferSize;
  uint32_t WritebackInterfaceChromaBufferSize;
  uint32_t WritebackChromaLineBufferWidth;
  double WritebackInterfaceBufferSize;
  double WritebackLineBufferSize;
  uint32_t WritebackConfiguration;
  uint32_t Writeback10bpc420Supported;
  double WritebackMaxHSCLRatio;
  double WritebackMaxVSCLRatio;
  double WritebackMinHSCLRatio;
  double WritebackMinVSCLRatio;
  double WritebackMaxHSCLTaps;
  double WritebackMaxVSCLTaps;
  double WritebackLineBufferLumaBufferSize;
  double WritebackLineBufferChromaBufferSize;
  uint32_t MaximumDSCBitsPerComponent;
  uint32_t MaxNumDPP;
  uint32_t MaxNumOTG;
  uint32_t MaxNumWriteback;
  double CursorChunkSize;
  double CursorBufferSize;
  double MaxDCHUBToPSCLThroughput;
  double MaxPSCLToLBThroughput;
  bool XFCSupported;
  bool ProgressiveToInterlaceUnitInOPP;
  bool ODMCombine4To1Supported;
  bool DynamicMetadataVMEnabled;
  uint32_t MaxNumHDMIFRLOutputs;
  double XFCFillConstant;
  double DISPCLKRampingMargin;
  double XFCFillBWOverhead;
  double DPPCLKDelaySubtotal;
  double DPPCLKDelaySCL;
  double DPPCLKDelaySCLLBOnly;
  double DPPCLKDelayCNVCFormater;
  double DPPCLKDelayCNVCCursor;
  double DISPCLKDelaySubtotal;
  // Later-generation IP words; DCN 2.0 never reads them.
  uint32_t ConfigReturnBufferSizeInKByte;
  uint32_t LaterGenIPParams[5];

  // Per-plane inputs.
  uint32_t DPPPerPlane[DML_MAX_PLANES];
  int32_t SourceScan[DML_MAX_PLANES];
  int32_t SourcePixelFormat[DML_MAX_PLANES];
  int32_t SurfaceTiling[DML_MAX_PLANES];
  uint32_t ViewportWidth[DML_MAX_PLANES];
  uint32_t ViewportHeight[DML_MAX_PLANES];
  uint32_t ViewportWidthChroma[DML_MAX_PLANES];
  uint32_t ViewportHeightChroma[DML_MAX_PLANES];
  uint32_t ViewportYStartY[DML_MAX_PLANES];
  uint32_t ViewportYStartC[DML_MAX_PLANES];
  uint32_t PitchY[DML_MAX_PLANES];
  uint32_t PitchC[DML_MAX_PLANES];
  uint32_t DCCMetaPitchY[DML_MAX_PLANES];
  uint32_t DCCMetaPitchC[DML_MAX_PLANES];
  uint32_t SurfaceWidthY[DML_MAX_PLANES];
  uint32_t SurfaceHeightY[DML_MAX_PLANES];
  uint32_t SurfaceWidthC[DML_MAX_PLANES];
  uint32_t SurfaceHeightC[DML_MAX_PLANES];
  double HRatio[DML_MAX_PLANES];
  double HRatioChroma[DML_MAX_PLANES];
  double VRatio[DML_MAX_PLANES];
  double VRatioChroma[DML_MAX_PLANES];
  bool ScalerEnabled[DML_MAX_PLANES];
  bool Interlace[DML_MAX_PLANES];
  uint32_t htaps[DML_MAX_PLANES];
  uint32_t vtaps[DML_MAX_PLANES];
  uint32_t HTAPsChroma[DML_MAX_PLANES];
  uint32_t VTAPsChroma[DML_MAX_PLANES];
  uint32_t HTotal[DML_MAX_PLANES];
  uint32_t VTotal[DML_MAX_PLANES];
  uint32_t VFrontPorch[DML_MAX_PLANES];
  uint32_t HActive[DML_MAX_PLANES];
  uint32_t VActive[DML_MAX_PLANES];
  uint32_t ScalerRecoutWidth[DML_MAX_PLANES];
  double DCCFractionOfZeroSizeRequestsLuma[DML_MAX_PLANES];
  double DCCFractionOfZeroSizeRequestsChroma[DML_MAX_PLANES];
  bool DCCEnable[DML_MAX_PLANES];
  double DCCRate[DML_MAX_PLANES];
  double DCCRateLuma[DML_MAX_PLANES];
  double DCCRateChroma[DML_MAX_PLANES];
  uint32_t ODMCombineEnabled[DML_MAX_PLANES];
  int32_t OutputFormat[DML_MAX_PLANES];
  int32_t Output[DML_MAX_PLANES];
  bool SkipDIOCheck[DML_MAX_PLANES];
  double ForcedOutputLinkBPP[DML_MAX_PLANES];
  double OutputBpp[DML_MAX_PLANES];
  double OutputLinkDPLanes[DML_MAX_PLANES];
  uint32_t AudioSampleRate[DML_MAX_PLANES];
  uint32_t AudioSampleLayout[DML_MAX_PLANES];
  bool DSCEnabled[DML_MAX_PLANES];
  bool DSCEnable[DML_MAX_PLANES];
  uint32_t NumberOfDSCSlices[DML_MAX_PLANES];
  uint32_t DSCInputBitPerComponent[DML_MAX_PLANES];
  bool WritebackEnable[DML_MAX_PLANES];
  int32_t ActiveWritebacksPerPlane[DML_MAX_PLANES];
  double WritebackSourceHeight[DML_MAX_PLANES];
  double WritebackDestinationWidth[DML_MAX_PLANES];
  double WritebackDestinationHeight[DML_MAX_PLANES];
  int32_t WritebackSourceWidth[DML_MAX_PLANES];
  int32_t WritebackPixelFormat[DML_MAX_PLANES];
  double WritebackHRatio[DML_MAX_PLANES];
  double WritebackVRatio[DML_MAX_PLANES];
  int32_t WritebackLumaHTaps[DML_MAX_PLANES];
  int32_t WritebackHTaps[DML_MAX_PLANES];
  int32_t WritebackLumaVTaps[DML_MAX_PLANES];
  int32_t WritebackVTaps[DML_MAX_PLANES];
  int32_t WritebackChromaHTaps[DML_MAX_PLANES];
  int32_t WritebackChromaVTaps[DML_MAX_PLANES];
  bool DynamicMetadataEnable[DML_MAX_PLANES];
  uint32_t DynamicMetadataLinesBeforeActiveRequired[DML_MAX_PLANES];
  uint32_t DynamicMetadataTransmittedBytes[DML_MAX_PLANES];
  bool XFCEnabled[DML_MAX_PLANES];
  double PixelClock[DML_MAX_PLANES];
  double PixelClockBackEnd[DML_MAX_PLANES];
  double DPPCLK[DML_MAX_PLANES];
  uint32_t LBBitPerPixel[DML_MAX_PLANES];
  uint32_t CursorWidth[DML_MAX_PLANES][2];
  uint32_t CursorBPP[DML_MAX_PLANES][2];
  uint32_t NumberOfCursors[DML_MAX_PLANES];
  uint32_t BlendingAndTiming[DML_MAX_PLANES];
  // Indexed by cached pipe.
  uint32_t ImmediateFlipRequirement[DML_MAX_PIPES];

  // Scalar inputs from the pipe records.
  double XFCSlvChunkSize;
  double XFCTSlvVupdateOffset;
  double XFCTSlvVupdateWidth;
  double XFCTSlvVreadyOffset;
  bool UseMaximumVStartup;
  bool ImmediateFlipSupport;
  double DRAMClockChangeLatencyOverride;
  uint32_t UseUnboundedRequesting;
  bool SynchronizedVBlank;
  bool GPUVMEnable;
  bool HostVMEnable;
  uint32_t OverrideGPUVMPageTableLevels;
  uint32_t OverrideHostVMPageTableLevels;

  // System configuration of a performance calculation.
  double DISPCLK;
  double ReturnBW;
  double FabricAndDRAMBandwidth;

  // Mode-support results read by the shared layer.
  double ReturnBWPerState[DML_MAX_STATES][2];
  double FabricAndDRAMBandwidthPerState[DML_MAX_STATES];
  uint32_t maxMpcComb;

  // Performance-calculation results read by the getters.
  double DCFCLKDeepSleep;
  double UrgentWatermark;
  double UrgentLatency;
  double WritebackUrgentWatermark;
  double StutterExitWatermark;
  double StutterEnterPlusExitWatermark;
  double Z8StutterExitWatermark;
  double Z8StutterEnterPlusExitWatermark;
  double Z8StutterEfficiency;
  int32_t Z8NumberOfStutterBurstsPerFrame;
  double DRAMClockChangeWatermark;
  double WritebackDRAMClockChangeWatermark;
  // DCN 3.x, per plane: whether VStartup leaves time for a DRAM clock
  // change after the writeback watermark (the MCIF_WB arbitration reads
  // the first plane's); 0 until a calculation sets it.
  uint8_t WritebackAllowDRAMClockChangeEndPosition[DML_MAX_PLANES];
  double StutterEfficiency;
  double StutterEfficiencyNotIncludingVBlank;
  double StutterPeriod;
  double UrgentExtraLatency;
  double NonUrgentLatencyTolerance;
  double MinActiveDRAMClockChangeLatencySupported;
  double DISPCLK_calculated;
  double TotalDataReadBandwidth;
  double TCalc;
  double FractionOfUrgentBandwidth;
  double FractionOfUrgentBandwidthImmediateFlip;
  uint32_t TotalImmediateFlipBytes;

  uint32_t DSCDelay[DML_MAX_PLANES];
  double DPPCLK_calculated[DML_MAX_PLANES];
  double DSCCLK_calculated[DML_MAX_PLANES];
  double MinTTUVBlank[DML_MAX_PLANES];
  double VRatioPrefetchY[DML_MAX_PLANES];
  double VRatioPrefetchC[DML_MAX_PLANES];
  double DSTXAfterScaler[DML_MAX_PLANES];
  double DSTYAfterScaler[DML_MAX_PLANES];
  double DestinationLinesToRequestVMInVBlank[DML_MAX_PLANES];
  double DestinationLinesToRequestRowInVBlank[DML_MAX_PLANES];
  double DestinationLinesForPrefetch[DML_MAX_PLANES];
  double DestinationLinesToRequestVMInImmediateFlip[DML_MAX_PLANES];
  double DestinationLinesToRequestRowInImmediateFlip[DML_MAX_PLANES];
  double TimePerVMGroupVBlank[DML_MAX_PLANES];
  double TimePerVMGroupFlip[DML_MAX_PLANES];
  double TimePerVMRequestVBlank[DML_MAX_PLANES];
  double TimePerVMRequestFlip[DML_MAX_PLANES];
  double Tdmdl_vm[DML_MAX_PLANES];
  double Tdmdl[DML_MAX_PLANES];
  double DisplayPipeLineDeliveryTimeLuma[DML_MAX_PLANES];
  double DisplayPipeLineDeliveryTimeChroma[DML_MAX_PLANES];
  double DisplayPipeLineDeliveryTimeLumaPrefetch[DML_MAX_PLANES];
  double DisplayPipeLineDeliveryTimeChromaPrefetch[DML_MAX_PLANES];
  double DisplayPipeRequestDeliveryTimeLuma[DML_MAX_PLANES];
  double DisplayPipeRequestDeliveryTimeChroma[DML_MAX_PLANES];
  double DisplayPipeRequestDeliveryTimeLumaPrefetch[DML_MAX_PLANES];
  double DisplayPipeRequestDeliveryTimeChromaPrefetch[DML_MAX_PLANES];
  double CursorRequestDeliveryTime[DML_MAX_PLANES];
  double CursorRequestDeliveryTimePrefetch[DML_MAX_PLANES];
  double TimePerMetaChunkNominal[DML_MAX_PLANES];
  double TimePerChromaMetaChunkNominal[DML_MAX_PLANES];
  double TimePerMetaChunkVBlank[DML_MAX_PLANES];
  double TimePerChromaMetaChunkVBlank[DML_MAX_PLANES];
  double TimePerMetaChunkFlip[DML_MAX_PLANES];
  double TimePerChromaMetaChunkFlip[DML_MAX_PLANES];
  uint32_t VStartup[DML_MAX_PLANES];
  uint32_t VUpdateOffsetPix[DML_MAX_PLANES];
  double VUpdateWidthPix[DML_MAX_PLANES];
  double VReadyOffsetPix[DML_MAX_PLANES];
  bool VREADY_AT_OR_AFTER_VSYNC[DML_MAX_PLANES];
  uint32_t MIN_DST_Y_NEXT_START[DML_MAX_PLANES];
  // Per-plane scratch of the immediate-flip schedule, and the prefetch
  // bandwidth of each plane.
  double ImmediateFlipBW[DML_MAX_PLANES];
  double PrefetchBandwidth[DML_MAX_PLANES];

  // Mode support (DCN 2.0 and 2.0v2).  Per-level arrays are indexed by the
  // level, per-variant arrays by the level and the pipe-split variant.
  int32_t AllowDRAMSelfRefreshOrDRAMClockChangeInVblank;
  bool ScaleRatioAndTapsSupport;
  bool SourceFormatPixelAndScanSupport;
  double BytePerPixelInDETY[DML_MAX_PLANES];
  double BytePerPixelInDETC[DML_MAX_PLANES];
  double SwathWidthYSingleDPP[DML_MAX_PLANES];
  double ReadBandwidthLuma[DML_MAX_PLANES];
  double ReadBandwidthChroma[DML_MAX_PLANES];
  double ReadBandwidth[DML_MAX_PLANES];
  double WriteBandwidth[DML_MAX_PLANES];
  bool DCCEnabledInAnyPlane;
  double ReturnBWToDCNPerState;
  double CriticalPoint;
  bool WritebackLatencySupport;
  double UrgentRoundTripAndOutOfOrderLatencyPerState[DML_MAX_STATES];
  bool ROBSupport[DML_MAX_STATES];
  uint32_t TotalNumberOfActiveWriteback;
  bool WritebackModeSupport;
  bool WritebackScaleRatioAndTapsSupport;
  double WritebackLumaVExtra;
  double WritebackChromaVExtra;
  double WritebackRequiredDISPCLK;
  double PSCL_FACTOR[DML_MAX_PLANES];
  double PSCL_FACTOR_CHROMA[DML_MAX_PLANES];
  double MinDPPCLKUsingSingleDPP[DML_MAX_PLANES];
  uint32_t Read256BlockHeightY[DML_MAX_PLANES];
  uint32_t Read256BlockHeightC[DML_MAX_PLANES];
  uint32_t Read256BlockWidthY[DML_MAX_PLANES];
  uint32_t Read256BlockWidthC[DML_MAX_PLANES];
  double MaxSwathHeightY[DML_MAX_PLANES];
  double MaxSwathHeightC[DML_MAX_PLANES];
  double MinSwathHeightY[DML_MAX_PLANES];
  double MinSwathHeightC[DML_MAX_PLANES];
  double MaximumSwathWidthSupport;
  double MaximumSwathWidthInDETBuffer;
  double MaximumSwathWidthInLineBuffer;
  double MaximumSwathWidth[DML_MAX_PLANES];
  double MaxDispclkRoundedDownToDFSGranularity;
  double MaxDppclkRoundedDownToDFSGranularity;
  double MaxMaxDispclkRoundedDownToDFSGranularity;
  double PlaneRequiredDISPCLKWithoutODMCombine;
  double PlaneRequiredDISPCLKWithODMCombine;
  double PlaneRequiredDISPCLK;
  uint32_t ODMCombineEnablePerState[DML_MAX_STATES][DML_MAX_PLANES];
  uint32_t NoOfDPP[DML_MAX_STATES][2][DML_MAX_PLANES];
  double RequiredDPPCLK[DML_MAX_STATES][2][DML_MAX_PLANES];
  double RequiredDISPCLK[DML_MAX_STATES][2];
  bool DISPCLK_DPPCLK_Support[DML_MAX_STATES][2];
  uint32_t TotalNumberOfActiveDPP[DML_MAX_STATES][2];
  bool ViewportSizeSupport[DML_MAX_STATES];
  bool TotalAvailablePipesSupport[DML_MAX_STATES][2];
  double TotalNumberOfActiveOTG;
  bool NumberOfOTGSupport;

  bool NonsupportedDSCInputBPC;
  bool RequiresDSC[DML_MAX_STATES][DML_MAX_PLANES];
  bool RequiresFEC[DML_MAX_STATES][DML_MAX_PLANES];
  double OutputBppPerState[DML_MAX_STATES][DML_MAX_PLANES];
  double Outbpp;
  double OutbppDSC;
  bool DIOSupport[DML_MAX_STATES];
  uint32_t DSCFormatFactor;
  bool DSCCLKRequiredMoreThanSupported[DML_MAX_STATES];
  double TotalDSCUnitsRequired;
  bool NotEnoughDSCUnits[DML_MAX_STATES];
  uint32_t slices;
  double DSCDelayPerState[DML_MAX_STATES][DML_MAX_PLANES];
  uint32_t SwathWidthYPerState[DML_MAX_STATES][2][DML_MAX_PLANES];
  double SwathWidthGranularityY;
  double SwathWidthGranularityC;
  double RoundedUpMaxSwathSizeBytesY;
  double RoundedUpMaxSwathSizeBytesC;
  uint32_t SwathHeightYPerState[DML_MAX_STATES][2][DML_MAX_PLANES];
  uint32_t SwathHeightCPerState[DML_MAX_STATES][2][DML_MAX_PLANES];
  double LinesInDETLuma;
  double LinesInDETChroma;
  int32_t EffectiveLBLatencyHidingSourceLinesLuma;
  int32_t EffectiveLBLatencyHidingSourceLinesChroma;
  double EffectiveDETLBLinesLuma;
  double EffectiveDETLBLinesChroma;
  double UrgentLatencySupportUsPerState[DML_MAX_STATES][2][DML_MAX_PLANES];
  bool UrgentLatencySupport[DML_MAX_STATES][2];
  uint32_t TotalNumberOfDCCActiveDPP[DML_MAX_STATES][2];
  uint32_t MinPrefetchMode;
  uint32_t MaxPrefetchMode;

  uint32_t NoOfDPPThisState[DML_MAX_PLANES];
  double RequiredDPPCLKThisState[DML_MAX_PLANES];
  uint32_t SwathHeightYThisState[DML_MAX_PLANES];
  uint32_t SwathHeightCThisState[DML_MAX_PLANES];
  uint32_t SwathWidthYThisState[DML_MAX_PLANES];
  double ProjectedDCFCLKDeepSleep;
  double PDEAndMetaPTEBytesPerFrameY;
  double PDEAndMetaPTEBytesPerFrameC;
  double MetaRowBytesY;
  double MetaRowBytesC;
  double DPTEBytesPerRowY;
  double DPTEBytesPerRowC;
  uint32_t MacroTileWidthY[DML_MAX_PLANES];
  uint32_t MacroTileWidthC[DML_MAX_PLANES];
  uint32_t dpte_row_height[DML_MAX_PLANES];
  uint32_t dpte_row_height_chroma[DML_MAX_PLANES];
  uint32_t meta_row_height[DML_MAX_PLANES];
  uint32_t meta_row_height_chroma[DML_MAX_PLANES];
  bool PTEBufferSizeNotExceededY[DML_MAX_STATES][2][DML_MAX_PLANES];
  bool PTEBufferSizeNotExceededC[DML_MAX_STATES][2][DML_MAX_PLANES];
  double PrefetchLinesY[DML_MAX_PLANES];
  double PrefetchLinesC[DML_MAX_PLANES];
  double PrefillY[DML_MAX_PLANES];
  double PrefillC[DML_MAX_PLANES];
  uint32_t MaxNumSwY[DML_MAX_PLANES];
  uint32_t MaxNumSwC[DML_MAX_PLANES];
  double PDEAndMetaPTEBytesPerFrame[DML_MAX_PLANES];
  double MetaRowBytes[DML_MAX_PLANES];
  double DPTEBytesPerRow[DML_MAX_PLANES];
  double meta_row_bw[DML_MAX_PLANES];
  double dpte_row_bw[DML_MAX_PLANES];
  double qual_row_bw[DML_MAX_PLANES];
  double ExtraLatency;
  double TimeCalc;
  double WritebackDelay[DML_MAX_STATES][DML_MAX_PLANES];
  double cursor_bw[DML_MAX_PLANES];
  double MaximumVStartup[DML_MAX_PLANES];
  uint32_t PrefetchMode[DML_MAX_STATES][2];
  uint32_t NextPrefetchMode;
  double TWait;
  double SrcActiveDrainRate;
  double TInitXFill;
  double TslvChk;
  double XFCRemoteSurfaceFlipDelay;
  bool IsErrorResult[DML_MAX_STATES][2][DML_MAX_PLANES];
  double PrefetchBW[DML_MAX_PLANES];
  double Tno_bw[DML_MAX_PLANES];
  double VStartupRequiredWhenNotEnoughTimeForDynamicMetadata[DML_MAX_PLANES];
  double VRatioPreY[DML_MAX_STATES][2][DML_MAX_PLANES];
  double VRatioPreC[DML_MAX_STATES][2][DML_MAX_PLANES];
  double RequiredPrefetchPixelDataBWLuma[DML_MAX_STATES][2][DML_MAX_PLANES];
  double prefetch_vm_bw[DML_MAX_PLANES];
  double prefetch_row_bw[DML_MAX_PLANES];
  double MaximumReadBandwidthWithPrefetch;
  bool PrefetchSupported[DML_MAX_STATES][2];
  bool VRatioInPrefetchSupported[DML_MAX_STATES][2];
  double BandwidthAvailableForImmediateFlip;
  uint32_t ImmediateFlipBytes[DML_MAX_PLANES];
  uint32_t TotImmediateFlipBytes;
  double final_flip_bw[DML_MAX_PLANES];
  bool ImmediateFlipSupportedForPipe[DML_MAX_PLANES];
  double total_dcn_read_bw_with_flip;
  bool ImmediateFlipSupportedForState[DML_MAX_STATES][2];
  double MaxTotalVActiveRDBandwidth;
  double MaxTotalVerticalActiveAvailableBandwidth[DML_MAX_STATES];
  bool TotalVerticalActiveBandwidthSupport[DML_MAX_STATES];
  bool PTEBufferSizeNotExceeded[DML_MAX_STATES][2];
  bool CursorSupport;
  bool PitchSupport;
  double AlignedYPitch[DML_MAX_PLANES];
  double AlignedDCCMetaPitch[DML_MAX_PLANES];
  double AlignedCPitch[DML_MAX_PLANES];
  bool ModeSupport[DML_MAX_STATES][2];
  uint32_t ValidationStatus[DML_MAX_STATES];

  // Performance calculation (DCN 2.0 and 2.0v2): pipe configuration,
  // clocks, return bandwidth, latencies, watermarks and stutter.
  uint32_t SwathHeightY[DML_MAX_PLANES];
  uint32_t SwathHeightC[DML_MAX_PLANES];
  uint32_t DETBufferSizeY[DML_MAX_PLANES];
  uint32_t DETBufferSizeC[DML_MAX_PLANES];
  double WritebackDISPCLK;
  double PSCL_THROUGHPUT_LUMA[DML_MAX_PLANES];
  double PSCL_THROUGHPUT_CHROMA[DML_MAX_PLANES];
  double DPPCLKUsingSingleDPPLuma;
  double DPPCLKUsingSingleDPPChroma;
  double DPPCLKUsingSingleDPP[DML_MAX_PLANES];
  double DISPCLKWithRamping;
  double DISPCLKWithoutRamping;
  double DISPCLKWithRampingRoundedToDFSGranularity;
  double DISPCLKWithoutRampingRoundedToDFSGranularity;
  double MaxDispclkRoundedToDFSGranularity;
  double GlobalDPPCLK;
  bool DCCEnabledAnyPlane;
  double ReturnBandwidthToDCN;
  double SwathWidthSingleDPPY[DML_MAX_PLANES];
  double SwathWidthY[DML_MAX_PLANES];
  double BytePerPixelDETY[DML_MAX_PLANES];
  double BytePerPixelDETC[DML_MAX_PLANES];
  double ReadBandwidthPlaneLuma[DML_MAX_PLANES];
  double ReadBandwidthPlaneChroma[DML_MAX_PLANES];
  uint32_t TotalActiveDPP;
  uint32_t TotalDCCActiveDPP;
  double UrgentRoundTripAndOutOfOrderLatency;
  double LastPixelOfLineExtraWatermark;
  uint32_t TotalActiveWriteback;
  double LinesInDETY[DML_MAX_PLANES];
  double LinesInDETYRoundedDownToSwath[DML_MAX_PLANES];
  uint32_t LinesInDETC[DML_MAX_PLANES];
  uint32_t LinesInDETCRoundedDownToSwath[DML_MAX_PLANES];
  double FullDETBufferingTimeY[DML_MAX_PLANES];
  double FullDETBufferingTimeC[DML_MAX_PLANES];
  double MinFullDETBufferingTime;
  double FrameTimeForMinFullDETBufferingTime;
  double AverageReadBandwidthGBytePerSecond;
  double PartOfBurstThatFitsInROB;
  double StutterBurstTime;
  double VBlankTime;
  double SmallestVBlank;
  double DCFCLKDeepSleepPerPlane[DML_MAX_PLANES];
  double EffectiveDETPlusLBLinesLuma;
  double EffectiveDETPlusLBLinesChroma;
  double UrgentLatencySupportUsLuma;
  double UrgentLatencySupportUsChroma;
  double UrgentLatencySupportUs[DML_MAX_PLANES];
  double MinUrgentLatencySupportUs;

  // Performance calculation: DSC delay, row bytes, the VSTARTUP search with
  // prefetch and flip schedules, DRAM clock-change support and XFC timing.
  uint32_t BlockHeight256BytesY[DML_MAX_PLANES];
  uint32_t BlockHeight256BytesC[DML_MAX_PLANES];
  uint32_t BlockWidth256BytesY[DML_MAX_PLANES];
  uint32_t BlockWidth256BytesC[DML_MAX_PLANES];
  double PrefetchSourceLinesY[DML_MAX_PLANES];
  double PrefetchSourceLinesC[DML_MAX_PLANES];
  double VInitPreFillY[DML_MAX_PLANES];
  double VInitPreFillC[DML_MAX_PLANES];
  uint32_t MaxNumSwathY[DML_MAX_PLANES];
  uint32_t MaxNumSwathC[DML_MAX_PLANES];
  double PixelPTEBytesPerRow[DML_MAX_PLANES];
  double PDEAndMetaPTEBytesFrame[DML_MAX_PLANES];
  double MetaRowByte[DML_MAX_PLANES];
  uint32_t VStartupLines;
  uint32_t MaxVStartupLines[DML_MAX_PLANES];
  // Carries over from call to call: the largest maximum VSTARTUP seen.
  uint32_t MaximumMaxVStartupLines;
  bool ErrorResult[DML_MAX_PLANES];
  double RequiredPrefetchPixDataBW[DML_MAX_PLANES];
  bool PrefetchModeSupported;
  bool ImmediateFlipSupported;
  bool AllowDRAMClockChangeDuringVBlank[DML_MAX_PLANES];
  uint32_t ActiveDPPs;
  uint32_t LBLatencyHidingSourceLinesY;
  uint32_t LBLatencyHidingSourceLinesC;
  double ActiveDRAMClockChangeLatencyMargin[DML_MAX_PLANES];
  double MinActiveDRAMClockChangeMargin;
  // 1 in active display, 2 in vertical blank only, 3 unsupported.
  uint32_t DRAMClockChangeSupport[DML_MAX_STATES][2];
  double XFCSlaveVUpdateOffset[DML_MAX_PLANES];
  double XFCSlaveVupdateWidth[DML_MAX_PLANES];
  double XFCSlaveVReadyOffset[DML_MAX_PLANES];
  double XFCRemoteSurfaceFlipLatency[DML_MAX_PLANES];
  double XFCTransferDelay[DML_MAX_PLANES];
  double XFCPrechargeDelay[DML_MAX_PLANES];
  double XFCPrefetchMargin[DML_MAX_PLANES];
  double InitFillLevel;
  double FinalFillMargin;
  double FinalFillLevel;
  double RemainingFillLevel;
  double TFinalxFill;

  // DCN 3.x mode support: the whole bytes per pixel of each plane and its
  // chroma swath width with one DPP.
  uint32_t BytePerPixelY[DML_MAX_PLANES];
  uint32_t BytePerPixelC[DML_MAX_PLANES];
  double SwathWidthCSingleDPP[DML_MAX_PLANES];

  // DCN 3.0 mode support.  Policy inputs that no fetch sets (0 unless a
  // caller sets them): ODM policy (1 never, 2 always 2:1, 3 always 4:1,
  // else by clock), MPC policy (3 never split for clock or viewport), the
  // DCFCLK margin in whole percent, the SoC's minimum DCFCLK and the
  // fabric-clock urgent-latency adjustment.
  int32_t ODMCombinePolicy;
  int32_t WhenToDoMPCCombine;
  uint32_t PercentMarginOverMinimumRequiredDCFCLK;
  double MinDCFCLK;
  bool DoUrgentLatencyAdjustment;
  double UrgentLatencyAdjustmentFabricClockComponent;
  double UrgentLatencyAdjustmentFabricClockReference;

  // Clocks, ODM combine and pipe split.
  double MaximumSwathWidthLuma[DML_MAX_PLANES];
  double MaximumSwathWidthChroma[DML_MAX_PLANES];
  double MaximumSwathWidthInLineBufferChroma;
  double PlaneRequiredDISPCLKWithODMCombine4To1;
  bool SingleDPPViewportSizeSupportPerPlane[DML_MAX_PLANES];
  uint32_t SwathWidthLumaUB[DML_MAX_PLANES];
  uint32_t SwathWidthChromaUB[DML_MAX_PLANES];
  double SwathWidthC[DML_MAX_PLANES];
  bool MPCCombine[DML_MAX_STATES][2][DML_MAX_PLANES];
  uint32_t TotalNumberOfSingleDPPPlanes[DML_MAX_STATES][2];

  // Output link and DSC.
  bool ODMCombine4To1SupportCheckOK[DML_MAX_STATES];
  bool LinkDSCEnable;

  // Swath, DET, row and request sizing per state and variant.
  bool ViewportSizeSupportByVariant[DML_MAX_STATES][2];
  uint32_t SwathWidthCAllStates[DML_MAX_STATES][2][DML_MAX_PLANES];
  uint32_t SwathWidthLumaUBAllStates[DML_MAX_STATES][2][DML_MAX_PLANES];
  uint32_t SwathWidthChromaUBAllStates[DML_MAX_STATES][2][DML_MAX_PLANES];
  double DETBufferSizeYAllStates[DML_MAX_STATES][2][DML_MAX_PLANES];
  double DETBufferSizeCAllStates[DML_MAX_STATES][2][DML_MAX_PLANES];
  double PDEAndMetaPTEBytesPerFrameAllStates[DML_MAX_STATES][2][DML_MAX_PLANES];
  double MetaRowBytesAllStates[DML_MAX_STATES][2][DML_MAX_PLANES];
  double DPTEBytesPerRowAllStates[DML_MAX_STATES][2][DML_MAX_PLANES];
  double PrefetchLinesYAllStates[DML_MAX_STATES][2][DML_MAX_PLANES];
  double PrefetchLinesCAllStates[DML_MAX_STATES][2][DML_MAX_PLANES];
  double MetaRowBandwidthAllStates[DML_MAX_STATES][2][DML_MAX_PLANES];
  double DPTERowBandwidthAllStates[DML_MAX_STATES][2][DML_MAX_PLANES];
  double VActivePixelBandwidth[DML_MAX_STATES][2][DML_MAX_PLANES];
  double VActiveCursorBandwidth[DML_MAX_STATES][2][DML_MAX_PLANES];
  double MaximumVStartupAllStates[DML_MAX_STATES][2][DML_MAX_PLANES];
  bool NotUrgentLatencyHiding[DML_MAX_STATES][2];
  double TotalVActivePixelBandwidth[DML_MAX_STATES][2];
  double TotalVActiveCursorBandwidth[DML_MAX_STATES][2];
  double TotalMetaRowBandwidth[DML_MAX_STATES][2];
  double TotalDPTERowBandwidth[DML_MAX_STATES][2];
  double ProjectedDCFCLKDeepSleepAllStates[DML_MAX_STATES][2];
  double MaxMaxVStartup[DML_MAX_STATES][2];
  double UrgLatency[DML_MAX_STATES];
  uint32_t ODMCombineEnableThisState[DML_MAX_PLANES];
  uint32_t SwathWidthCThisState[DML_MAX_PLANES];
  uint32_t SwathWidthLumaUBThisState[DML_MAX_PLANES];
  uint32_t SwathWidthChromaUBThisState[DML_MAX_PLANES];
  uint32_t DETBufferSizeYThisState[DML_MAX_PLANES];
  uint32_t DETBufferSizeCThisState[DML_MAX_PLANES];
  uint32_t DPTEGroupBytes[DML_MAX_PLANES];
  double UrgentBurstFactorCursor[DML_MAX_PLANES];
  double UrgentBurstFactorLuma[DML_MAX_PLANES];
  double UrgentBurstFactorChroma[DML_MAX_PLANES];
  double WritebackDelayTime[DML_MAX_PLANES];

  // Return bandwidth, DCFCLK and re-ordering buffer.
  uint32_t ReorderingBytes;
  double FinalDRAMClockChangeLatency;
  double DCFCLKState[DML_MAX_STATES][2];
  double IdealSDPPortBandwidthPerState[DML_MAX_STATES][2];
  bool ROBSupportByVariant[DML_MAX_STATES][2];
  double MaxTotalVerticalActiveAvailableBandwidthByVariant[DML_MAX_STATES][2];
  bool TotalVerticalActiveBandwidthSupportByVariant[DML_MAX_STATES][2];

  // Prefetch search, immediate flip and watermarks per state and variant.
  bool BandwidthWithoutPrefetchSupported[DML_MAX_STATES][2];
  bool DynamicMetadataSupported[DML_MAX_STATES][2];
  bool NoTimeForPrefetch[DML_MAX_STATES][2][DML_MAX_PLANES];
  bool NoTimeForDynamicMetadata[DML_MAX_STATES][2][DML_MAX_PLANES];
  double RequiredPrefetchPixelDataBWChroma[DML_MAX_STATES][2][DML_MAX_PLANES];
  double LineTimesForPrefetch[DML_MAX_PLANES];
  double LinesForMetaPTE[DML_MAX_PLANES];
  double LinesForMetaAndDPTERow[DML_MAX_PLANES];
  double prefetch_vmrow_bw[DML_MAX_PLANES];
  double cursor_bw_pre[DML_MAX_PLANES];
  double UrgentBurstFactorCursorPre[DML_MAX_PLANES];
  double UrgentBurstFactorLumaPre[DML_MAX_PLANES];
  double UrgentBurstFactorChromaPre[DML_MAX_PLANES];
  bool NoUrgentLatencyHidingPre[DML_MAX_PLANES];
  double MaxVStartup;
  double NextMaxVStartup;
  bool NotEnoughUrgentLatencyHidingPre;
  bool AnyLinesForVMOrRowTooLarge;

  // Plane checks and the verdict.
  double AlignedDCCMetaPitchC[DML_MAX_PLANES];
  bool ModeIsSupported;
  bool MPCCombineEnable[DML_MAX_PLANES];
  // (Fields the DCN 3.0 mode support above already declares serve DCN 2.1 too.)
  // DCN 2.1 mode support: inputs no earlier generation has (zero unless the
  // caller sets them), and the results and working values that have no
  // earlier field of the same meaning.
  uint32_t VoltageLevelSearchStart;
  bool SkipPartialSwathMargin;
  double FECOverheadPercent;
  double ReturnBWToDCNPerStateAndChoice[DML_MAX_STATES][2];
  bool PrefetchModePolicyInvalid;
  uint32_t NumberOfTimingMasters;
  uint32_t TotalDSCUnitsLastState;
  double SwathWidthThisState[DML_MAX_PLANES];
  double PrefetchVMRowBW[DML_MAX_PLANES];
  double CursorBWPre[DML_MAX_PLANES];
  bool NotEnoughUrgentLatencyHiding;
  double MaxVStartupLinesPerPlane[DML_MAX_PLANES];
  double MaximumMaxVStartup;
  double VStartupLimit;
  double MaximumReadBandwidthWithoutPrefetch;
  double UrgentOutOfOrderReturnPerChannel;
  int32_t LBLinesLumaPerPlane[DML_MAX_PLANES];
  int32_t LBLinesChromaPerPlane[DML_MAX_PLANES];
  double MinActiveDRAMClockChangeMarginSecond;

  // DCN 2.1 performance calculation: page-table and metadata geometry of
  // each plane (luma, and chroma of two-plane surfaces).
  uint32_t PTEBufferSizeForLuma;
  uint32_t DPTERowWidthLumaUB[DML_MAX_PLANES];
  uint32_t DPTERowWidthChromaUB[DML_MAX_PLANES];
  uint32_t MetaReqWidth[DML_MAX_PLANES];
  uint32_t MetaReqHeight[DML_MAX_PLANES];
  uint32_t MetaReqWidthChroma[DML_MAX_PLANES];
  uint32_t MetaReqHeightChroma[DML_MAX_PLANES];
  uint32_t MetaRowWidth[DML_MAX_PLANES];
  uint32_t MetaRowWidthChroma[DML_MAX_PLANES];
  uint32_t VMGroupBytes[DML_MAX_PLANES];
  uint32_t VMGroupBytesChroma;
  uint32_t DPTEGroupBytesChroma;
  uint32_t PixelPTEReqWidthY[DML_MAX_PLANES];
  uint32_t PixelPTEReqHeightY[DML_MAX_PLANES];
  uint32_t PTERequestSizeY[DML_MAX_PLANES];
  uint32_t PixelPTEReqWidthC[DML_MAX_PLANES];
  uint32_t PixelPTEReqHeightC[DML_MAX_PLANES];
  uint32_t PTERequestSizeC[DML_MAX_PLANES];
  uint32_t DPDE0BytesFrameL[DML_MAX_PLANES];
  uint32_t DPDE0BytesFrameC[DML_MAX_PLANES];
  uint32_t MetaPTEBytesFrameL[DML_MAX_PLANES];
  uint32_t MetaPTEBytesFrameC[DML_MAX_PLANES];
  // DCN 2.1 performance calculation: the VSTARTUP search.
  double RequiredPrefetchPixDataBWLuma[DML_MAX_PLANES];
  double RequiredPrefetchPixDataBWChroma[DML_MAX_PLANES];
  uint32_t VStartupRequiredForDynamicMetadata;
  double TotalImmediateFlipBW;
  double TotalImmediateFlipBWNoUrgentBurst;
  bool ImmediateFlipScheduleSupported;
  // DCN 2.1 performance calculation: lines per row and PTE group times.
  double DSTYPerPTERowNomL[DML_MAX_PLANES];
  double DSTYPerPTERowNomC[DML_MAX_PLANES];
  double DSTYPerMetaRowNomL[DML_MAX_PLANES];
  double TimePerPTEGroupNomLuma[DML_MAX_PLANES];
  double TimePerPTEGroupVBlankLuma[DML_MAX_PLANES];
  double TimePerPTEGroupFlipLuma[DML_MAX_PLANES];
  double TimePerPTEGroupNomChroma[DML_MAX_PLANES];
  double TimePerPTEGroupVBlankChroma[DML_MAX_PLANES];
  double TimePerPTEGroupFlipChroma[DML_MAX_PLANES];
  // DCN 2.1 performance calculation: vertical-blank permissions, DCC
  // blocks and the stutter figures.
  bool AllowDRAMSelfRefreshDuringVBlank[DML_MAX_PLANES];
  uint32_t DCCMaxUncompressedBlock[DML_MAX_PLANES];
  uint32_t DCCMaxCompressedBlock[DML_MAX_PLANES];
  bool DCCIndependent64ByteBlock[DML_MAX_PLANES];
  double DCCBlockFactor[DML_MAX_PLANES];
  uint32_t BytePerPixelYCriticalPlane;
  double SwathWidthYCriticalPlane;
  double LinesToFinishSwathTransferStutterCriticalPlane;
  double AverageReadBandwidth;
  double TotalRowReadBandwidth;
  double AverageDCCCompressionRate;
  // DCN 3.1 mode support: per state, every output that drives a timing
  // generator found a valid bits-per-pixel on its link.
  bool LinkCapacitySupport[DML_MAX_STATES];

  // DCN 3.x performance calculation, prefetch and immediate-flip iteration
  // and the watermark, delivery and request-time stage.  Fields of the
  // same meaning declared above (VStartup, the burst factors, the flip
  // schedule, ErrorResult as "no time for prefetch", ...) serve them too.
  bool NotEnoughTimeForDynamicMetadata[DML_MAX_PLANES];
  bool NoUrgentLatencyHiding[DML_MAX_PLANES];
  double TSetup[DML_MAX_PLANES];
  double total_dcn_read_bw_with_flip_no_urgent_burst;
  // DCN 3.1: the iteration ended on success.
  bool PrefetchAndImmediateFlipSupported;
  // DCN 3.1: host VM inefficiency factor of the pipe-bandwidth stage (the
  // prefetch stage takes 1 unless both GPU VM and host VM are on).
  double HostVMInefficiencyFactor;
  // DCN 3.1: unbounded requesting and the compressed buffer (KB) of the
  // configuration, sized after the iteration.
  bool UnboundedRequestEnabled;
  int32_t CompressedBufferSizeInkByte;
  double DSTYPerMetaRowNomC[DML_MAX_PLANES];
  // DCN 3.1 mode support: the DCN 3.1 copies of the bandwidth shares (the
  // fetch fills them from the bounding box's shares), the return-buffer
  // segment of the compressed buffer, and the scratch of the prefetch and
  // watermark stages of the state and variant last checked: the host VM
  // inefficiency factor, unbounded requesting and the compressed buffer.
  double PercentOfIdealSDPPortBWReceivedAfterUrgLatency;
  double PercentOfIdealDRAMBWReceivedAfterUrgLatencyPixelDataOnly;
  double PercentOfIdealDRAMBWReceivedAfterUrgLatencyPixelMixedWithVMData;
  double PercentOfIdealDRAMBWReceivedAfterUrgLatencyVMDataOnly;
  double MaxAveragePercentOfIdealSDPPortBWDisplayCanUseInNormalSystemOperation31;
  uint32_t CompressedBufferSegmentSizeInkByte;
  bool UnboundedRequestEnabledThisState;
  int32_t CompressedBufferSizeInkByteThisState;
  // DCN 3.x performance calculation, DCN 3.1 clock and pipe stages, DCC
  // configuration, VStartup adjustment and stutter.  DCN 3.1 inputs that
  // no fetch fills yet (0 unless a caller sets them): the compressed-buffer
  // geometry.  Then the working values: the no-chroma flag of the pipe
  // stage, the DCC block sizes and the DCN 3.1 stutter figures.  The host
  // VM inefficiency factor, the set-up time, unbounded requesting and the
  // compressed buffer size are declared with the prefetch stage above, the
  // DCN 3.1 bandwidth shares with the DCN 3.1 mode support.
  uint32_t MetaFIFOSizeInKEntries;
  uint32_t ZeroSizeBufferEntries;
  uint32_t CompbufReservedSpace64B;
  uint32_t CompbufReservedSpaceZs;
  bool NoChromaPlanes;
  uint32_t DCCYMaxUncompressedBlock[DML_MAX_PLANES];
  uint32_t DCCYMaxCompressedBlock[DML_MAX_PLANES];
  uint32_t DCCYIndependentBlock[DML_MAX_PLANES];
  uint32_t DCCCMaxUncompressedBlock[DML_MAX_PLANES];
  uint32_t DCCCMaxCompressedBlock[DML_MAX_PLANES];
  uint32_t DCCCIndependentBlock[DML_MAX_PLANES];
  int32_t NumberOfStutterBurstsPerFrame;
  double Z8StutterEfficiencyNotIncludingVBlank;
};

// Runs mode support for these pipes (the performance calculation first when
// the inputs changed and pipe 0 carries a DPP clock); the chosen level.
uint32_t dml_get_voltage_level(display_mode_lib* mode_lib, const dml_pipe_params* pipes,
                               uint32_t num_pipes);
// Runs the performance calculation when these pipes differ from the cached ones.
// Set by tests only: the getters recalculate whenever any byte of the pipe
// records changed, results written back included (the earlier test), so
// that the answers of both tests can be compared.
extern bool dml_getters_compare_whole_records;
void dml_recalculate_params(display_mode_lib* mode_lib, const dml_pipe_params* pipes,
                            uint32_t num_pipes);

// Holds the getters for a run of calls that changes neither the pipe records
// nor the library's IP and SoC records: the run's first getter checks the
// inputs (and recalculates when they changed) as any getter does, the
// others of the run with the same records read the results.  Runs nest; the
// outermost one ends the hold.  The whole-record test of the tests checks
// every call.
class dml_getter_hold {
 public:
  explicit dml_getter_hold(display_mode_lib* mode_lib);
  ~dml_getter_hold();
  dml_getter_hold(const dml_getter_hold&) = delete;
  dml_getter_hold& operator=(const dml_getter_hold&) = delete;

 private:
  display_mode_lib* lib_;
};

// Reads a watermark set from one calculation of the pipes, the getters held
// over the run: the urgent, stutter, DRAM clock change and PTE/meta urgent
// watermarks and the urgent bandwidth fractions, and the urgent latency when
// `with_urgent_latency` is set.
void dml_read_watermark_set(display_mode_lib* mode_lib, const dml_pipe_params* pipes, uint32_t num_pipes,
                            dcn_watermarks* wm, bool with_urgent_latency);

void dml_fetch_socbb_params(display_mode_lib* mode_lib);
void dml_fetch_ip_params(display_mode_lib* mode_lib);
void dml_fetch_pipe_params(display_mode_lib* mode_lib);
void dml_mode_support_and_system_configuration(display_mode_lib* mode_lib);
void dml_pixel_clock_adjustment_for_ptoi(display_mode_lib* mode_lib);

// Global getters.
#define DML_GLOBAL_GETTER(name) \
  double name(display_mode_lib* mode_lib, const dml_pipe_params* pipes, uint32_t num_pipes);
DML_GLOBAL_GETTER(dml_get_clk_dcf_deepsleep)
DML_GLOBAL_GETTER(dml_get_wm_urgent)
DML_GLOBAL_GETTER(dml_get_wm_pte_meta_urgent)
DML_GLOBAL_GETTER(dml_get_wm_writeback_urgent)
DML_GLOBAL_GETTER(dml_get_wm_stutter_exit)
DML_GLOBAL_GETTER(dml_get_wm_stutter_enter_exit)
DML_GLOBAL_GETTER(dml_get_wm_z8_stutter_exit)
DML_GLOBAL_GETTER(dml_get_wm_z8_stutter_enter_exit)
DML_GLOBAL_GETTER(dml_get_stutter_efficiency_z8)
DML_GLOBAL_GETTER(dml_get_stutter_num_bursts_z8)
DML_GLOBAL_GETTER(dml_get_wm_dram_clock_change)
DML_GLOBAL_GETTER(dml_get_wm_writeback_dram_clock_change)
DML_GLOBAL_GETTER(dml_get_stutter_efficiency)
DML_GLOBAL_GETTER(dml_get_stutter_efficiency_no_vblank)
DML_GLOBAL_GETTER(dml_get_stutter_period)
DML_GLOBAL_GETTER(dml_get_urgent_latency)
DML_GLOBAL_GETTER(dml_get_urgent_extra_latency)
DML_GLOBAL_GETTER(dml_get_nonurgent_latency)
DML_GLOBAL_GETTER(dml_get_dram_clock_change_latency)
DML_GLOBAL_GETTER(dml_get_dispclk_calculated)
DML_GLOBAL_GETTER(dml_get_total_data_read_bw)
DML_GLOBAL_GETTER(dml_get_return_bw)
DML_GLOBAL_GETTER(dml_get_tcalc)
DML_GLOBAL_GETTER(dml_get_urgent_bw_fraction_nominal)
DML_GLOBAL_GETTER(dml_get_urgent_bw_fraction_flip)
DML_GLOBAL_GETTER(dml_get_total_immediate_flip_bytes)
DML_GLOBAL_GETTER(dml_get_total_immediate_flip_bw)
DML_GLOBAL_GETTER(dml_get_total_prefetch_bw)
#undef DML_GLOBAL_GETTER

// Per-pipe getters: the value of the plane the pipe was grouped into.
#define DML_PIPE_GETTER(name)                                                                    \
  double name(display_mode_lib* mode_lib, const dml_pipe_params* pipes, uint32_t num_pipes, \
              uint32_t which_pipe);
DML_PIPE_GETTER(dml_get_dsc_delay)
DML_PIPE_GETTER(dml_get_dppclk_calculated)
DML_PIPE_GETTER(dml_get_dscclk_calculated)
DML_PIPE_GETTER(dml_get_min_ttu_vblank)
DML_PIPE_GETTER(dml_get_min_ttu_vblank_in_us)
DML_PIPE_GETTER(dml_get_vratio_prefetch_l)
DML_PIPE_GETTER(dml_get_vratio_prefetch_c)
DML_PIPE_GETTER(dml_get_dst_x_after_scaler)
DML_PIPE_GETTER(dml_get_dst_y_after_scaler)
DML_PIPE_GETTER(dml_get_dst_y_per_vm_vblank)
DML_PIPE_GETTER(dml_get_dst_y_per_row_vblank)
DML_PIPE_GETTER(dml_get_dst_y_prefetch)
DML_PIPE_GETTER(dml_get_dst_y_per_vm_flip)
DML_PIPE_GETTER(dml_get_dst_y_per_row_flip)
DML_PIPE_GETTER(dml_get_refcyc_per_vm_group_vblank)
DML_PIPE_GETTER(dml_get_refcyc_per_vm_group_flip)
DML_PIPE_GETTER(dml_get_refcyc_per_vm_req_vblank)
DML_PIPE_GETTER(dml_get_refcyc_per_vm_req_flip)
DML_PIPE_GETTER(dml_get_refcyc_per_vm_group_vblank_in_us)
DML_PIPE_GETTER(dml_get_refcyc_per_vm_group_flip_in_us)
DML_PIPE_GETTER(dml_get_refcyc_per_vm_req_vblank_in_us)
DML_PIPE_GETTER(dml_get_refcyc_per_vm_req_flip_in_us)
DML_PIPE_GETTER(dml_get_refcyc_per_vm_dmdata_in_us)
DML_PIPE_GETTER(dml_get_dmdata_dl_delta_in_us)
DML_PIPE_GETTER(dml_get_refcyc_per_line_delivery_l_in_us)
DML_PIPE_GETTER(dml_get_refcyc_per_line_delivery_c_in_us)
DML_PIPE_GETTER(dml_get_refcyc_per_line_delivery_pre_l_in_us)
DML_PIPE_GETTER(dml_get_refcyc_per_line_delivery_pre_c_in_us)
DML_PIPE_GETTER(dml_get_refcyc_per_req_delivery_l_in_us)
DML_PIPE_GETTER(dml_get_refcyc_per_req_delivery_c_in_us)
DML_PIPE_GETTER(dml_get_refcyc_per_req_delivery_pre_l_in_us)
DML_PIPE_GETTER(dml_get_refcyc_per_req_delivery_pre_c_in_us)
DML_PIPE_GETTER(dml_get_refcyc_per_cursor_req_delivery_in_us)
DML_PIPE_GETTER(dml_get_refcyc_per_cursor_req_delivery_pre_in_us)
DML_PIPE_GETTER(dml_get_refcyc_per_meta_chunk_nom_l_in_us)
DML_PIPE_GETTER(dml_get_refcyc_per_meta_chunk_nom_c_in_us)
DML_PIPE_GETTER(dml_get_refcyc_per_meta_chunk_vblank_l_in_us)
DML_PIPE_GETTER(dml_get_refcyc_per_meta_chunk_vblank_c_in_us)
DML_PIPE_GETTER(dml_get_refcyc_per_meta_chunk_flip_l_in_us)
DML_PIPE_GETTER(dml_get_refcyc_per_meta_chunk_flip_c_in_us)
DML_PIPE_GETTER(dml_get_vstartup)
DML_PIPE_GETTER(dml_get_vupdate_offset)
DML_PIPE_GETTER(dml_get_vupdate_width)
DML_PIPE_GETTER(dml_get_vready_offset)
DML_PIPE_GETTER(dml_get_vready_at_or_after_vsync)
DML_PIPE_GETTER(dml_get_min_dst_y_next_start)
#undef DML_PIPE_GETTER

// Block height and width of a 256-byte request for luma and chroma; true.
bool dml_calculate_256b_block_sizes(int32_t source_format, int32_t surface_tiling,
                                    uint32_t bytes_per_pixel_y, uint32_t bytes_per_pixel_c,
                                    uint32_t* block_height_y, uint32_t* block_width_y,
                                    uint32_t* block_height_c, uint32_t* block_width_c);
// Prefetch-mode range of a self-refresh policy; true for an unknown policy.
bool dml_calculate_min_and_max_prefetch_mode(int32_t policy, uint32_t* min_prefetch_mode,
                                             uint32_t* max_prefetch_mode);
// Display clock (MHz) that a writeback needs.
double dml_calculate_writeback_dispclk(int32_t wb_pixel_format, double pixel_clock,
                                       double wb_hratio, double wb_vratio, uint32_t wb_htaps_luma,
                                       uint32_t wb_vtaps_luma, uint32_t wb_htaps_chroma,
                                       uint32_t wb_vtaps_chroma, double wb_dst_width,
                                       uint32_t htotal, uint32_t wb_chroma_line_buffer_width);

}  // namespace orv
